/*
 * Produces one stereo frame per call from silence, a sine tone, or a list of frames played once or
 * looped; Skip moves the same state on as that many Next calls would, and Silent tells whether the
 * frames to come are all zero.
 */
#include "sim/envy24ht/SignalSource.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {
constexpr double kFullScale24 = 0x7FFFFF;
}  // namespace

SignalSource SignalSource::Tone(double frequencyHz, double amplitude)
{
    if (!std::isfinite(frequencyHz) || frequencyHz < 0.0) {
        throw std::invalid_argument("tone frequency must be a finite value of 0 Hz or more");
    }
    // Written as a negated range check so that a NaN amplitude throws too.
    if (!(amplitude >= 0.0 && amplitude <= 1.0)) {
        throw std::invalid_argument("tone amplitude is a fraction of full scale, 0 to 1");
    }
    SignalSource source;
    source.kind_ = Kind::Tone;
    source.frequency_ = frequencyHz;
    source.amplitude_ = amplitude;
    return source;
}

SignalSource SignalSource::Samples(std::vector<StereoFrame> frames, bool loop)
{
    SignalSource source;
    source.kind_ = Kind::Samples;
    source.frames_ = std::move(frames);
    source.loop_ = loop;
    return source;
}

StereoFrame SignalSource::Next(uint32_t sampleRate)
{
    switch (kind_) {
    case Kind::Tone:
        return NextTone(sampleRate);
    case Kind::Samples:
        return NextSample();
    case Kind::Silence:
        break;
    }
    return {};
}

bool SignalSource::Silent() const
{
    switch (kind_) {
    case Kind::Tone:
        return amplitude_ == 0.0;
    case Kind::Samples:
        return frames_.empty() || (!loop_ && next_ == frames_.size());
    case Kind::Silence:
        break;
    }
    return true;
}

void SignalSource::Skip(uint64_t frames, uint32_t sampleRate)
{
    switch (kind_) {
    case Kind::Tone:
        // Step by step, so that the phase is the one Next would have reached.
        for (uint64_t frame = 0; frame < frames && sampleRate != 0; ++frame) {
            phase_ = std::fmod(phase_ + frequency_ / sampleRate, 1.0);
        }
        break;
    case Kind::Samples:
        if (loop_ && !frames_.empty()) {
            // With 10 frames and the cursor at 7, skipping 5 lands a loop on 2 and stops a single
            // pass at 10, the end.
            next_ = static_cast<size_t>((next_ + frames) % frames_.size());
        } else {
            next_ = static_cast<size_t>(std::min<uint64_t>(frames_.size(), next_ + frames));
        }
        break;
    case Kind::Silence:
        break;
    }
}

StereoFrame SignalSource::NextTone(uint32_t sampleRate)
{
    // No clock gives zeros, and the phase does not advance.
    if (sampleRate == 0) {
        return {};
    }
    // The phase is a fraction of one cycle, kept in [0, 1) by fmod; amplitude 1 at phase 0.25
    // gives 0x7FFFFF, which becomes the word 0x7FFFFF00.
    const double level = amplitude_ * std::sin(2.0 * std::numbers::pi * phase_) * kFullScale24;
    const auto sample = static_cast<int32_t>(std::lround(level));
    // Top-aligned 24-bit sample: the low byte of the word stays zero.
    const uint32_t word = static_cast<uint32_t>(sample) << 8;
    // Accumulating the phase keeps the tone continuous across rate changes.
    phase_ = std::fmod(phase_ + frequency_ / sampleRate, 1.0);
    // Both channels carry the same word.
    return {word, word};
}

StereoFrame SignalSource::NextSample()
{
    if (next_ == frames_.size()) {
        // A single pass, or an empty list, gives zeros once used up; a loop wraps back to its
        // first frame.
        if (!loop_ || frames_.empty()) {
            return {};
        }
        next_ = 0;
    }
    return frames_[next_++];
}

}  // namespace sim
