#include "tools/asiohost/InputCheck.h"

namespace asiohost {

void InputCheck::Begin()
{
    blocks_ = 0;
    frame_ = 0;
    offset_[0] = offset_[1] = -1;
    checked_ = 0;
    mismatches_ = 0;
    firstMismatchFrame_ = -1;
    misaligned_ = false;
}

void InputCheck::Block(const int32_t* const* channels, unsigned count, uint32_t frames)
{
    if (blocks_ >= kUncheckedBlocks) {
        for (unsigned channel = 0; channel < count && channel < InputPattern::kChannels; ++channel) {
            CheckChannel(channel, channels[channel], frames);
        }
        if (count == InputPattern::kChannels && offset_[0] >= 0 && offset_[1] >= 0 && offset_[0] != offset_[1]) {
            misaligned_ = true;
        }
    }
    ++blocks_;
    frame_ += frames;
}

void InputCheck::CheckChannel(unsigned channel, const int32_t* samples, uint32_t frames)
{
    const uint64_t length = pattern_.Frames();
    if (offset_[channel] < 0) {
        const int64_t at = pattern_.FrameOf(channel, samples[0]);
        // A sample outside the pattern leaves the offset unknown: every sample counts as wrong.
        if (at >= 0) {
            offset_[channel] = static_cast<int64_t>((static_cast<uint64_t>(at) + length - frame_ % length) % length);
        }
    }
    for (uint32_t j = 0; j < frames; ++j) {
        const uint64_t frame = frame_ + j;
        const bool good = offset_[channel] >= 0 &&
                          samples[j] == pattern_.Sample(channel, static_cast<uint32_t>(
                                                                     (static_cast<uint64_t>(offset_[channel]) + frame) % length));
        ++checked_;
        if (!good) {
            if (mismatches_ == 0) {
                firstMismatchFrame_ = static_cast<int64_t>(frame);
                firstMismatchChannel_ = channel;
            }
            ++mismatches_;
        }
    }
}

std::string InputCheck::Problem() const
{
    if (misaligned_) {
        return "the left and right inputs carried different frames of the fed pattern";
    }
    if (mismatches_ == 0) {
        return {};
    }
    return std::to_string(mismatches_) + " input samples differ from the fed pattern, the first at frame " +
           std::to_string(firstMismatchFrame_) + " of input " + std::to_string(firstMismatchChannel_) + " in its run";
}

} // namespace asiohost
