/*
 * Keeps each frame split into per-channel vectors until the limit is reached, counts later frames
 * as dropped, and hands everything over on Take.
 */
#include "sim/envy24ht/AudioCapture.h"

#include <cassert>
#include <utility>

namespace sim {

AudioCapture::AudioCapture(size_t channels)
{
    audio_.channels.resize(channels);
}

void AudioCapture::Append(std::span<const uint32_t> frame)
{
    assert(frame.size() == audio_.channels.size());
    // The limit applies to frames kept since the last take; with a limit of 0, every frame is
    // dropped.
    if (audio_.Frames() >= limit_) {
        ++audio_.droppedFrames;
        return;
    }
    for (size_t channel = 0; channel < frame.size(); ++channel) {
        audio_.channels[channel].push_back(frame[channel]);
    }
}

CapturedAudio AudioCapture::Take()
{
    CapturedAudio taken;
    taken.channels.resize(audio_.channels.size());
    // The swap leaves audio_ with the same number of empty channels and no dropped frames.
    std::swap(taken, audio_);
    return taken;
}

}  // namespace sim
