// Checks what the card's DAC played during one run (start to stop), as the card
// host captured it, against the tones the host wrote: each output's DAC channel
// plays silence while the first buffers travel, then its tone from the first
// sample on without a missing or repeated block, and after the host's last block
// at most the blocks that were on their way when it stopped. DAC channels with no
// driver output stay silent.
#pragma once

#include "tools/asiohost/TestSignals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace asiohost {

class DacCheck {
public:
    static constexpr unsigned kDacChannels = 8;
    // Blocks that may play silence before the first tone sample, and blocks that may
    // play after the last one the host's switches delivered.
    static constexpr uint32_t kMaxLeadBlocks = 4;
    static constexpr uint32_t kMaxTailBlocks = 2;

    DacCheck(const ToneSignal& tone, unsigned outputs, uint32_t block);

    // Frames as the card host gives them, kDacChannels words each.
    void Frames(const uint32_t* words, size_t frames);

    uint64_t PlayedFrames() const { return played_; }
    uint64_t ToneFrames() const;  // frames of tone that followed without a fault, on every output
    // Empty when the run played as it should.
    std::string Problem() const;

private:
    enum class Phase { Lead, Tone, After, Wrong };
    struct Channel {
        Phase phase = Phase::Lead;
        uint64_t lead = 0;
        uint64_t tone = 0;
        uint64_t after = 0;
        uint64_t silentFaults = 0;  // non-zero words in a channel that must be silent
    };

    void Sample(unsigned channel, int32_t sample);
    std::string ChannelProblem(unsigned channel) const;

    const ToneSignal& tone_;
    unsigned outputs_;
    uint32_t block_;
    uint64_t played_ = 0;
    std::vector<Channel> channels_;
};

} // namespace asiohost
