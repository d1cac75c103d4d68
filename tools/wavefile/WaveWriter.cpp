/*
 * Streams a WAV file to disk. Open writes a header with the data size still zero, and Append adds
 * raw sample bytes at the end while counting them. Finish pads an odd data size, rewrites the
 * same-length header with the final sizes and closes the file. The destructor calls Finish, so an
 * abandoned writer still leaves a readable file, though it discards any error.
 */
#include "tools/wavefile/WaveWriter.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace wavefile {

namespace {

constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint64_t kMaxRiffBytes = 0xFFFFFFFFull;

void Put16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

WaveWriter::~WaveWriter()
{
    std::string ignored;
    Finish(&ignored);
}

bool WaveWriter::Open(const std::string& path, const WaveFormat& format, std::string* error)
{
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    format_ = format;
    // The extensible layout is chosen from the format itself, whatever the caller's flag says; the
    // header length then stays fixed, so each later rewrite overwrites it exactly.
    format_.extensible = format.NeedsExtensible();
    dataBytes_ = 0;
    if (!WriteHeader()) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WaveWriter::WriteHeader()
{
    const bool extensible = format_.extensible;
    const uint32_t formatBytes = extensible ? 40 : 16;
    // The RIFF size excludes the first 8 bytes and counts 'WAVE', the fmt chunk with its header,
    // and the data chunk header; 12 data bytes without extensible give 36 + 12 = 48.
    const uint32_t headerBytes = 4 + 8 + formatBytes + 8;
    std::vector<uint8_t> header;
    PutTag(header, "RIFF");
    Put32(header, static_cast<uint32_t>(headerBytes + dataBytes_ + (dataBytes_ & 1)));
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    Put32(header, formatBytes);
    Put16(header, extensible ? 0xFFFE : 1);
    Put16(header, format_.channels);
    Put32(header, format_.sampleRate);
    Put32(header, format_.BytesPerSecond());
    Put16(header, static_cast<uint16_t>(format_.BlockAlign()));
    Put16(header, format_.bitsPerSample);
    if (extensible) {
        Put16(header, 22);
        Put16(header, format_.bitsPerSample);
        Put32(header, format_.channelMask);
        header.insert(header.end(), std::begin(kPcmSubFormat), std::end(kPcmSubFormat));
    }
    PutTag(header, "data");
    Put32(header, static_cast<uint32_t>(dataBytes_));
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), file_) == header.size();
}

bool WaveWriter::Append(const uint8_t* data, size_t bytes, std::string* error)
{
    if (file_ == nullptr) {
        *error = "no WAV file open";
        return false;
    }
    // The 100 bytes leave room for the header (at most 60 counted bytes) and a pad byte within a
    // 32-bit RIFF size.
    if (dataBytes_ + bytes + 100 > kMaxRiffBytes) {
        *error = path_ + " would grow beyond the 4 GB a WAV file can hold";
        return false;
    }
    // Seeking to the end matters after a header rewrite has moved the position; an empty append
    // writes nothing and succeeds.
    if (bytes > 0 && (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(data, 1, bytes, file_) != bytes)) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    dataBytes_ += bytes;
    return true;
}

bool WaveWriter::Finish(std::string* error)
{
    if (file_ == nullptr) {
        return true;
    }
    bool ok = true;
    if ((dataBytes_ & 1) != 0) {
        const uint8_t pad = 0;
        ok = std::fseek(file_, 0, SEEK_END) == 0 && std::fwrite(&pad, 1, 1, file_) == 1;
    }
    ok = ok && WriteHeader();
    // fclose runs even when a write failed, and its result is folded into ok.
    ok = std::fclose(file_) == 0 && ok;
    // With file_ cleared, a second Finish, including the destructor's, returns true at once.
    file_ = nullptr;
    if (!ok) {
        *error = "cannot complete " + path_ + ": " + std::strerror(errno);
    }
    return ok;
}

}  // namespace wavefile
