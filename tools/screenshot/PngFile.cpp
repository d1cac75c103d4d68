/*
 * Builds a PNG byte by byte for 8-bit RGB pixels. EncodePng writes the signature and an IHDR
 * chunk, turns the pixel rows into filter-prefixed scanlines, wraps them in a zlib stream of
 * stored blocks from StoredZlib and ends with IEND. PutChunk frames each chunk with its length and
 * a CRC from Crc32. WritePngFile checks the buffer length against the dimensions, then encodes and
 * writes the result with one fwrite.
 */
#include "tools/screenshot/PngFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

namespace {

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0)
{
    // The 256-entry CRC-32 table that PNG uses is built on the first call only, as a
    // function-local static.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    // The value is inverted on entry and on exit, so a caller can pass an earlier result as crc to
    // continue over more data; the default 0 starts a new checksum.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the chunk type and data but not the length written just before them.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian(out, Crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    // a and b are the two Adler-32 sums that zlib requires after the compressed data; they are
    // taken over the uncompressed bytes.
    uint32_t a = 1;
    uint32_t b = 0;
    for (const uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t offset = 0;
    // A do-while, so an empty input still yields one final empty block. A stored block holds at
    // most 65535 bytes: 200000 bytes become three full blocks and one of 3395.
    do {
        const size_t length = std::min<size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        // Header byte 1 marks the final stored block and 0 a stored block with more to follow; LEN
        // and its complement NLEN come next, low byte first.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                   raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < raw.size());
    // The checksum trailer is big-endian, with b in the high half.
    PutBigEndian(out, (b << 16) | a);
    return out;
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    PutChunk(png, "IHDR", header);

    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    // Each row gets one filter-type byte in front of it: a 2×3 image gives 3 × (6 + 1) = 21 bytes.
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        // EncodePng relies on rgb holding rowBytes × height bytes; WritePngFile checks this before
        // calling it.
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * y);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", {});
    return png;
}

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    // Rejects empty dimensions and a buffer of the wrong length: width 2 and height 3 need exactly
    // 18 bytes.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
        return false;
    }
    const std::vector<uint8_t> png = EncodePng(width, height, rgb);
    FILE* const out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool written = std::fwrite(png.data(), png.size(), 1, out) == 1;
    // fclose is checked as well, because buffered bytes can still fail to reach the file when it
    // closes; the file is closed on every path after it opens.
    written = std::fclose(out) == 0 && written;
    return written;
}
