// A WAV file read whole: RIFF/WAVE with a "fmt " chunk of PCM (tag 1) or
// WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, 8, 16, 24 or 32 bits, 1 to 8
// channels, and a "data" chunk of whole frames. Every size is checked against the
// file, so a cut or inconsistent file is refused with the reason.
#pragma once

#include "tools/wavefile/WaveFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wavefile {

class WaveFile {
public:
    static constexpr unsigned kMaxChannels = 8;

    // False with a message naming the file and what is wrong with it.
    static bool Load(const std::string& path, WaveFile* file, std::string* error);
    // The same for bytes already in memory (`name` is used in messages).
    static bool Parse(const std::vector<uint8_t>& bytes, const std::string& name, WaveFile* file,
                      std::string* error);

    const WaveFormat& Format() const { return format_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    uint64_t Frames() const { return format_.BlockAlign() == 0 ? 0 : data_.size() / format_.BlockAlign(); }

private:
    bool ParseFormat(const uint8_t* chunk, uint32_t size, std::string* why);

    WaveFormat format_;
    std::vector<uint8_t> data_;
};

}  // namespace wavefile
