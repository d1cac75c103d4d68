// Checks, block by block, that what the host read from the inputs during one run
// (start to stop) is the pattern fed to the card's ADC: the first block may still
// hold what the record buffer had before the run; from the second on, the first
// sample tells where the pattern stands, and from there every sample of both
// channels must follow it, with left and right on the same frame. A block that
// breaks the pattern counts once, and the last sample of it tells where the
// pattern went on, so one lost block does not make all that follow count.
// Runs in the buffer switch: it allocates nothing.
#pragma once

#include "tools/asiohost/TestSignals.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace asiohost {

class InputCheck {
public:
    static constexpr unsigned kUncheckedBlocks = 1;
    // Breaks a problem names one by one; the count covers them all.
    static constexpr size_t kNamedBreaks = 3;

    explicit InputCheck(const InputPattern& pattern) : pattern_(pattern) {}

    // A new run begins; the counts start again.
    void Begin();
    // One block: `channels` pointers to `frames` samples each (input 0 first).
    void Block(const int32_t* const* channels, unsigned count, uint32_t frames);

    uint64_t CheckedSamples() const { return checked_; }
    uint64_t Mismatches() const { return mismatches_; }
    // Blocks in which some input differs from the pattern.
    uint64_t BrokenBlocks() const { return brokenBlocks_; }
    // Empty when every checked sample followed the pattern.
    std::string Problem() const;

private:
    // False when some sample differs; then the offset follows the block's last sample.
    bool CheckChannel(unsigned channel, const int32_t* samples, uint32_t frames);
    void Resync(unsigned channel, const int32_t* samples, uint32_t frames);

    const InputPattern& pattern_;
    uint64_t blocks_ = 0;
    uint64_t frame_ = 0;  // frames of the run before this block
    int64_t offset_[InputPattern::kChannels] = {-1, -1};  // pattern frame of run frame 0
    uint64_t checked_ = 0;
    uint64_t mismatches_ = 0;
    uint64_t brokenBlocks_ = 0;
    uint64_t namedBreaks_[kNamedBreaks] = {};  // block index in the run
    int64_t firstMismatchFrame_ = -1;
    unsigned firstMismatchChannel_ = 0;
    bool misaligned_ = false;
};

} // namespace asiohost
