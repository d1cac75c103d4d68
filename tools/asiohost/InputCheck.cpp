/*
 * Checks input blocks against the fed pattern. Block skips the first kUncheckedBlocks blocks of a
 * run and passes each of up to InputPattern::kChannels channels to CheckChannel. CheckChannel
 * compares every sample with the pattern at (offset + run frame) modulo the pattern length, and on
 * any difference calls Resync to place the offset again from the block's last sample. Begin must
 * run before each run, because Block relies on frame_ counting from zero and on both offsets
 * starting unknown. Problem turns the final counts into one sentence.
 */
#include "tools/asiohost/InputCheck.h"

namespace asiohost {

void InputCheck::Begin()
{
    blocks_ = 0;
    frame_ = 0;
    // -1 marks the offset as unknown, so the first checked block places it from its own first
    // sample.
    offset_[0] = offset_[1] = -1;
    checked_ = 0;
    mismatches_ = 0;
    brokenBlocks_ = 0;
    firstMismatchFrame_ = -1;
    misaligned_ = false;
}

void InputCheck::Block(const int32_t* const* channels, unsigned count, uint32_t frames)
{
    if (blocks_ >= kUncheckedBlocks && frames > 0) {
        bool whole = true;
        for (unsigned channel = 0; channel < count && channel < InputPattern::kChannels; ++channel) {
            // CheckChannel comes before the && so every channel is still checked and resynced
            // after an earlier one fails.
            whole = CheckChannel(channel, channels[channel], frames) && whole;
        }
        if (!whole) {
            if (brokenBlocks_ < kNamedBreaks) {
                namedBreaks_[brokenBlocks_] = blocks_;
            }
            ++brokenBlocks_;
        }
        // Misalignment is judged only when both channels are present and both offsets are known.
        if (count == InputPattern::kChannels && offset_[0] >= 0 && offset_[1] >= 0 && offset_[0] != offset_[1]) {
            misaligned_ = true;
        }
    }
    // The block and frame counts advance for unchecked blocks too, so run frames stay right once
    // checking begins.
    ++blocks_;
    frame_ += frames;
}

bool InputCheck::CheckChannel(unsigned channel, const int32_t* samples, uint32_t frames)
{
    const uint64_t length = pattern_.Frames();
    if (offset_[channel] < 0) {
        // Resync with a length of 1 places the offset from sample 0 of this block.
        Resync(channel, samples, 1);
    }
    uint64_t wrong = 0;
    for (uint32_t j = 0; j < frames; ++j) {
        const uint64_t frame = frame_ + j;
        const bool good = offset_[channel] >= 0 &&
                          samples[j] == pattern_.Sample(channel, static_cast<uint32_t>(
                                                                     (static_cast<uint64_t>(offset_[channel]) + frame) % length));
        // No mismatch earlier in the run or in this block yet, so this is the run's first.
        if (!good && mismatches_ + wrong == 0) {
            firstMismatchFrame_ = static_cast<int64_t>(frame);
            firstMismatchChannel_ = channel;
        }
        wrong += good ? 0 : 1;
    }
    checked_ += frames;
    mismatches_ += wrong;
    if (wrong > 0) {
        Resync(channel, samples, frames);
    }
    return wrong == 0;
}

// Where the pattern stands by sample frames - 1 of this block; a sample outside
// the pattern leaves the offset unknown, and what follows counts as wrong until
// a block begins with one of the pattern's samples again.
void InputCheck::Resync(unsigned channel, const int32_t* samples, uint32_t frames)
{
    const uint64_t length = pattern_.Frames();
    const int64_t at = pattern_.FrameOf(channel, samples[frames - 1]);
    // For example, with a pattern of 100 frames, frame_ 250 and 10 frames, the last run frame 259
    // is pattern-relative 59. If that sample sits at pattern frame 20, the offset becomes
    // (20+100-59)%100 = 61, and (61+259)%100 gives 20 again. Needs frames >= 1, which Block
    // ensures.
    const uint64_t frame = (frame_ + frames - 1) % length;
    offset_[channel] = at < 0 ? -1 : static_cast<int64_t>((static_cast<uint64_t>(at) + length - frame) % length);
}

std::string InputCheck::Problem() const
{
    if (misaligned_) {
        return "the left and right inputs carried different frames of the fed pattern";
    }
    if (brokenBlocks_ == 0) {
        return {};
    }
    std::string blocks;
    // At most kNamedBreaks block indices are listed; ", ..." marks any more.
    for (uint64_t i = 0; i < brokenBlocks_ && i < kNamedBreaks; ++i) {
        blocks += (i == 0 ? "" : ", ") + std::to_string(namedBreaks_[i]);
    }
    return std::to_string(brokenBlocks_) + " input blocks differ from the fed pattern (" +
           std::to_string(mismatches_) + " samples), at block " + blocks + (brokenBlocks_ > kNamedBreaks ? ", ..." : "") +
           "; the first at frame " + std::to_string(firstMismatchFrame_) + " of input " +
           std::to_string(firstMismatchChannel_) + " in its run";
}

} // namespace asiohost
