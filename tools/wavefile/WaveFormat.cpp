/*
 * Converts between packed little-endian PCM samples and 32-bit words that hold the sample in their
 * top bits, one sample of bitsPerSample / 8 bytes at a time.
 */
#include "tools/wavefile/WaveFormat.h"

namespace wavefile {

std::vector<uint32_t> SamplesToWords(const WaveFormat& format, const uint8_t* data, size_t bytes)
{
    const unsigned width = format.bitsPerSample / 8u;
    std::vector<uint32_t> words;
    // Fewer than 8 bits gives a width of 0, which would never advance the loop, so the result is
    // empty.
    if (width == 0) {
        return words;
    }
    words.reserve(bytes / width);
    for (size_t at = 0; at + width <= bytes; at += width) {
        uint32_t value = 0;
        for (unsigned b = 0; b < width; ++b) {
            value |= uint32_t{data[at + b]} << (8 * b);
        }
        if (width == 1) {
            value ^= 0x80;  // unsigned with 128 as zero -> two's complement
        }
        // A 16-bit sample 0x1234 shifts left 16 to 0x12340000; an 8-bit 0xFF becomes 0x7F, then
        // 0x7F000000.
        words.push_back(value << (32 - 8 * width));
    }
    return words;
}

std::vector<uint8_t> WordsToSamples(uint16_t bitsPerSample, const std::vector<uint32_t>& words)
{
    const unsigned width = bitsPerSample / 8u;
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * width);
    for (uint32_t word : words) {
        // The bits below the sample width are dropped.
        uint32_t value = word >> (32 - 8 * width);
        if (width == 1) {
            value ^= 0x80;
        }
        for (unsigned b = 0; b < width; ++b) {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
        }
    }
    return bytes;
}

}  // namespace wavefile
