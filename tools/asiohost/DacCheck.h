// Checks what the card's DAC played during one run (start to stop), as the card
// host captured it, against the tones the host wrote. Each output's DAC channel
// plays silence until its first block arrives (how long depends on when the card
// began playing, so it is no measure of loss), then its tone from sample 0 on,
// continuous: a missing or repeated block breaks it. What plays after the tone
// ends (the halves left in the buffer until stop) is not judged. The tone's length
// must match the blocks the host's switches delivered, up to the blocks still on
// their way when stop came. DAC channels with no driver output stay silent.
#pragma once

#include "tools/asiohost/TestSignals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace asiohost {

class DacCheck {
public:
    static constexpr unsigned kDacChannels = 8;
    // The host fills half i in switch k and outputReady sends i; the kernel then
    // copies the other half, the one the host filled in switch k - 1, into the DMA
    // half the card is not playing, which plays in the next period. So after S
    // switches S - 1 blocks were handed to the card (the last one never is), and
    // when stop comes after the last switch, the blocks copied in the last two
    // switches may not have played out yet.
    static constexpr uint64_t kUndeliveredBlocks = 1;
    static constexpr uint64_t kQueuedBlocks = 2;

    DacCheck(const ToneSignal& tone, unsigned outputs, uint32_t block);

    // Frames as the card host gives them, kDacChannels words each.
    void Frames(const uint32_t* words, size_t frames);

    uint64_t PlayedFrames() const { return played_; }
    // Frames of tone that followed without a fault, the least over the outputs.
    uint64_t ToneFrames() const;
    // Blocks the host's `switches` handed to the card that its DAC did not play in
    // order (beyond those still queued at stop).
    uint64_t MissingBlocks(uint64_t switches) const;
    // Empty when the run played as it should.
    std::string Problem(uint64_t switches) const;

private:
    enum class Phase { Lead, Tone, After, Wrong };
    struct Channel {
        Phase phase = Phase::Lead;
        uint64_t lead = 0;
        uint64_t tone = 0;
        uint64_t silentFaults = 0;  // non-zero words in a channel that must be silent
    };

    void Sample(unsigned channel, int32_t sample);
    uint64_t DeliveredBlocks(uint64_t switches) const;
    std::string ChannelProblem(unsigned channel, uint64_t switches) const;

    const ToneSignal& tone_;
    unsigned outputs_;
    uint32_t block_;
    uint64_t played_ = 0;
    std::vector<Channel> channels_;
};

} // namespace asiohost
