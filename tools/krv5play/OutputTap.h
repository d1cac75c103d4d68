// Writes what one of the simulated board's outputs played to a WAV file, from the
// moment it is armed and for a given number of frames: the span a stream played.
// Takes from the card host as often as Collect is called, so the board's own
// capture limit is never reached during a long run.
#pragma once

#include "tools/wavefile/WaveWriter.h"
#include "transport/ControlClient.h"

#include <cstdint>
#include <string>

namespace krv5play {

using wavefile::WaveFormat;
using wavefile::WaveWriter;

class OutputTap {
public:
    enum class Output { Dac, Spdif };

    // Failure when the file cannot be created.
    OutputTap(transport::ControlClient& board, unsigned card, Output output, const std::string& path,
              uint32_t sampleRate, uint64_t spanFrames);

    // Drops what the output played before the span.
    void Arm();
    // Takes once what the output played since and writes what belongs to the span;
    // false when there was nothing (more) to take.
    bool Collect();
    // Failure when the output played part of the span only; an output that played
    // nothing at all (an S/PDIF output switched off) leaves an empty file and says so.
    void Finish();

private:
    bool Take(transport::CapturedBlock* block);

    transport::ControlClient& board_;
    unsigned card_;
    Output output_;
    std::string path_;
    uint64_t spanFrames_;
    uint32_t channels_;
    WaveWriter writer_;
};

} // namespace krv5play
