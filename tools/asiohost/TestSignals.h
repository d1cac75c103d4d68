// What asiohost plays and what --verify feeds the card: a tone of its own frequency
// on every output, and a looping pattern on the ADC whose samples are all different,
// so that one sample tells where in the pattern a recording stands. Both are exact
// 32-bit words (low byte clear, as 24-bit converters carry them), so the checks
// compare samples for equality.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace asiohost {

class ToneSignal {
public:
    explicit ToneSignal(double sampleRate) : sampleRate_(sampleRate) {}

    // Not a whole number of cycles in any block size: 750 Hz repeats every 256
    // samples at 48000 Hz, and a repeated or missing block would go unseen.
    static double FrequencyHz(unsigned channel) { return 301.37 + 150.0 * channel; }
    // Sample n of the channel's tone; it starts at its peak, so the first sample is never 0.
    int32_t Sample(unsigned channel, uint64_t n) const;

private:
    double sampleRate_;
};

class InputPattern {
public:
    static constexpr unsigned kChannels = 2;

    // `frames` long, at most 2^24 - 1.
    explicit InputPattern(uint32_t frames);

    uint32_t Frames() const { return static_cast<uint32_t>(left_.size()); }
    int32_t Sample(unsigned channel, uint32_t frame) const { return (channel == 0 ? left_ : right_)[frame]; }
    // Where the sample stands in the channel's pattern; -1 when it is not in it.
    int64_t FrameOf(unsigned channel, int32_t sample) const;
    // Left and right interleaved, as the board's input takes them.
    std::vector<uint32_t> Interleaved() const;

private:
    std::vector<int32_t> left_;
    std::vector<int32_t> right_;
    std::unordered_map<int32_t, uint32_t> leftFrames_;
    std::unordered_map<int32_t, uint32_t> rightFrames_;
};

} // namespace asiohost
