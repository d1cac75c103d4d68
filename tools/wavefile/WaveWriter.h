// Writes a WAV file as audio arrives: the header goes first with sizes of zero and
// is completed by Finish, so a long recording never has to sit in memory. More than
// two channels or more than 16 bits are written as WAVE_FORMAT_EXTENSIBLE.
#pragma once

#include "tools/wavefile/WaveFormat.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace wavefile {

class WaveWriter {
public:
    WaveWriter() = default;
    ~WaveWriter();
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    bool Open(const std::string& path, const WaveFormat& format, std::string* error);
    // Whole frames of the format; false when the disk refuses or the file would
    // outgrow the 4 GB that RIFF sizes can say.
    bool Append(const uint8_t* data, size_t bytes, std::string* error);
    bool Finish(std::string* error);

    uint64_t Frames() const { return format_.BlockAlign() == 0 ? 0 : dataBytes_ / format_.BlockAlign(); }

private:
    bool WriteHeader();

    std::FILE* file_ = nullptr;
    std::string path_;
    WaveFormat format_;
    uint64_t dataBytes_ = 0;
};

}  // namespace wavefile
