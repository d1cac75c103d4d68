// What an output of the board carried, one 32-bit word per channel and frame,
// kept until the host takes it. A limit bounds the memory of a board that plays
// for hours with nobody taking its output: frames beyond it are counted, not kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct CapturedAudio {
    std::vector<std::vector<uint32_t>> channels;  // all of the same length
    uint64_t droppedFrames = 0;                   // frames beyond the limit since the last take

    size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

class AudioCapture {
public:
    static constexpr size_t kDefaultLimitFrames = size_t{1} << 20;

    explicit AudioCapture(size_t channels);

    // Frames kept at most until the next take; 0 keeps none.
    void SetLimit(size_t frames) { limit_ = frames; }
    // One frame of exactly the capture's channel count.
    void Append(std::span<const uint32_t> frame);
    // Everything kept and dropped so far; the capture starts empty again.
    CapturedAudio Take();

private:
    CapturedAudio audio_;
    size_t limit_ = kDefaultLimitFrames;
};

}  // namespace sim
