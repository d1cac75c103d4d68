/*
 * Builds the two test signals: each output's tone as a cosine at half full scale, and the input
 * pattern as per-frame 24-bit words in the top of a 32-bit sample, stored in order per channel and
 * also in maps from sample back to frame.
 */
#include "tools/asiohost/TestSignals.h"

#include <cmath>
#include <numbers>

namespace asiohost {

namespace {

constexpr double kToneAmplitude = 0.5;
constexpr uint32_t kLowByte = 0xFF;
// Odd multipliers permute the 24-bit numbers, so distinct frames give distinct samples.
constexpr uint32_t kLeftMultiplier = 0x9E3779;
constexpr uint32_t kRightMultiplier = 0x6C8E9D;
constexpr uint32_t k24Bits = 0xFFFFFF;

int32_t PatternWord(uint32_t frame, uint32_t multiplier)
{
    // frame + 1 stops frame 0 mapping to a zero word; the shift by 8 leaves the low byte clear.
    const uint32_t value = ((frame + 1) * multiplier) & k24Bits;
    return static_cast<int32_t>(value << 8);
}

} // namespace

int32_t ToneSignal::Sample(unsigned channel, uint64_t n) const
{
    const double phase = 2.0 * std::numbers::pi * FrequencyHz(channel) * static_cast<double>(n) / sampleRate_;
    const double value = kToneAmplitude * std::cos(phase) * 2147483648.0;
    // Sample 0 is 0.5 * 2^31 = 2^30; the cast through uint32_t lets the mask clear the low byte of
    // negative values too.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & ~kLowByte);
}

InputPattern::InputPattern(uint32_t frames)
{
    left_.reserve(frames);
    right_.reserve(frames);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        left_.push_back(PatternWord(frame, kLeftMultiplier));
        right_.push_back(PatternWord(frame, kRightMultiplier));
        leftFrames_.emplace(left_.back(), frame);
        rightFrames_.emplace(right_.back(), frame);
    }
}

int64_t InputPattern::FrameOf(unsigned channel, int32_t sample) const
{
    const auto& frames = channel == 0 ? leftFrames_ : rightFrames_;
    const auto found = frames.find(sample);
    // Any channel but 0 looks up the right channel.
    return found == frames.end() ? -1 : static_cast<int64_t>(found->second);
}

std::vector<uint32_t> InputPattern::Interleaved() const
{
    std::vector<uint32_t> words;
    words.reserve(2 * left_.size());
    for (size_t frame = 0; frame < left_.size(); ++frame) {
        words.push_back(static_cast<uint32_t>(left_[frame]));
        words.push_back(static_cast<uint32_t>(right_[frame]));
    }
    return words;
}

} // namespace asiohost
