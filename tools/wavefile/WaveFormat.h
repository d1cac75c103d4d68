// The sample layout of a WAV file's audio: PCM integers, 8 to 32 bits, interleaved
// channels, as the driver's render and capture pins take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wavefile {

struct WaveFormat {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint32_t channelMask = 0;  // speaker positions; 0 when the file names none
    bool extensible = false;   // WAVE_FORMAT_EXTENSIBLE in the file

    uint32_t BlockAlign() const { return uint32_t{channels} * (bitsPerSample / 8u); }
    uint32_t BytesPerSecond() const { return BlockAlign() * sampleRate; }
    // Extensible is needed for more than two channels or more than 16 bits.
    bool NeedsExtensible() const { return channels > 2 || bitsPerSample > 16; }
};

// Each sample as a 32-bit word with the sample in its top bits, the form the
// converters and DMA engines use (8-bit WAV samples are unsigned around 128).
std::vector<uint32_t> SamplesToWords(const WaveFormat& format, const uint8_t* data, size_t bytes);
// The other way: each word's top bits as a sample of `bitsPerSample`.
std::vector<uint8_t> WordsToSamples(uint16_t bitsPerSample, const std::vector<uint32_t>& words);

}  // namespace wavefile
