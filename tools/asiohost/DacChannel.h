// One DAC channel that carries an output's tone, as the card played it in one run:
// silence until the tone's first sample, then one block of the host's per card
// period. Each period is named by the tone block it played (the tone is a pure
// function of the sample index, so a block tells where it came from): the one due,
// an old one again (a repeated half, or a stale half that no switch refilled), one
// further on (blocks skipped), or something not of the tone. Judge() counts the
// breaks once the switches of the run are known.
#pragma once

#include "tools/asiohost/TestSignals.h"

#include <cstdint>
#include <vector>

namespace asiohost {

class DacChannel {
public:
    static constexpr int64_t kNotTone = -1;
    // How far from the block due a period's block is looked for; beyond it a
    // period counts as something not of the tone.
    static constexpr uint64_t kSearchBlocks = 256;

    // One break in the tone: where it stood and what played until it went on.
    struct Break {
        uint64_t due = 0;      // the tone block due when it broke
        uint64_t old = 0;      // periods that played an earlier block again
        uint64_t foreign = 0;  // periods that played something not of the tone
        uint64_t skipped = 0;  // tone blocks that never played
        bool atEnd = false;    // the tone stopped short of the blocks handed over
        // A period that played an old block in place of one that never plays is one loss, not two.
        uint64_t Periods() const { return old + foreign > skipped ? old + foreign : skipped; }
    };

    struct Judgement {
        uint64_t inOrder = 0;   // periods that played the block due
        uint64_t old = 0;
        uint64_t foreign = 0;
        uint64_t skipped = 0;
        uint64_t lost = 0;      // card periods lost, each once
        int64_t last = -1;      // the last tone block reached, -1 for none
        bool startedWrong = false;  // the first period after the silence was not of the tone
        std::vector<Break> breaks;
    };

    DacChannel(const ToneSignal& tone, unsigned channel, uint32_t block);

    void Sample(int32_t sample);

    uint64_t Lead() const { return lead_; }
    // The tone block each whole period since the tone began played (kNotTone for other sound).
    const std::vector<int64_t>& Played() const { return played_; }
    // `delivered` blocks (0 to delivered - 1) were handed to the card, the last
    // `queued` of which may not have played by stop. What plays after the tone
    // reached its last block (stale halves until stop) is not judged.
    Judgement Judge(uint64_t delivered, uint64_t queued) const;

private:
    bool IsBlock(uint64_t block) const;
    int64_t Identify() const;

    const ToneSignal& tone_;
    unsigned channel_;
    uint32_t block_;
    uint64_t lead_ = 0;
    uint64_t due_ = 0;  // the block that continues the tone as played so far
    std::vector<int32_t> pending_;
    std::vector<int64_t> played_;
};

} // namespace asiohost
