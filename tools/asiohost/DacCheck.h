// Checks what the card's DAC played during one run (start to stop), as the card
// host captured it, against the tones the host wrote. Each output's DAC channel
// plays silence until its first block arrives (how long depends on when the card
// began playing, so it is no measure of loss), then its tone block by block. A
// break (a block played again, a stale half, blocks skipped) does not end the
// check: it finds where the tone went on and counts each lost period once. What
// plays after the tone's last block (the halves left in the buffer until stop) is
// not judged. The tone must reach the blocks the host's switches delivered, up to
// the blocks still on their way when stop came. DAC channels with no driver
// output stay silent.
#pragma once

#include "tools/asiohost/DacChannel.h"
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
    // Breaks a problem names one by one; the totals count them all.
    static constexpr size_t kNamedBreaks = 3;

    // What the run lost, on the output channel that lost most: every channel
    // plays in the same periods, so one period lost shows in all of them.
    struct Loss {
        uint64_t periods = 0;  // card periods lost, each once
        uint64_t old = 0;      // periods that played an earlier block again
        uint64_t foreign = 0;  // periods that played something not of the tone
        uint64_t skipped = 0;  // blocks handed over that never played
    };

    DacCheck(const ToneSignal& tone, unsigned outputs, uint32_t block);

    // Frames as the card host gives them, kDacChannels words each.
    void Frames(const uint32_t* words, size_t frames);

    uint64_t PlayedFrames() const { return played_; }
    // Frames of tone blocks that played in their turn, the least over the outputs.
    uint64_t ToneFrames() const;
    Loss Lost(uint64_t switches) const;
    uint64_t MissingBlocks(uint64_t switches) const { return Lost(switches).periods; }
    // Empty when the run played as it should.
    std::string Problem(uint64_t switches) const;

private:
    uint64_t DeliveredBlocks(uint64_t switches) const;
    std::string ToneProblem(const DacChannel& channel, uint64_t switches) const;
    std::string BreakText(const DacChannel::Break& lost) const;

    unsigned outputs_;
    uint32_t block_;
    uint64_t played_ = 0;
    std::vector<DacChannel> tones_;           // one per output
    uint64_t silentFaults_[kDacChannels] = {};  // non-zero words in channels that must be silent
};

} // namespace asiohost
