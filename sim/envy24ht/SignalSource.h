// What the outside world plays into one of the board's stereo inputs: silence, a
// sine tone, or given frames. One frame is taken per sample clock, whether or not
// an engine records it, as a real line input keeps running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Two 32-bit words, left and right, as the record engines write them.
struct StereoFrame {
    uint32_t left = 0;
    uint32_t right = 0;

    bool operator==(const StereoFrame&) const = default;
};

class SignalSource {
public:
    // Silence.
    SignalSource() = default;

    static SignalSource Silence() { return {}; }
    // The same sine on both channels, starting at phase 0. amplitude is a fraction
    // of full scale; the samples have 24 significant bits, as the converters give.
    // std::invalid_argument for a negative or non-finite frequency, or an amplitude
    // outside 0 to 1.
    static SignalSource Tone(double frequencyHz, double amplitude);
    // The frames in order, exactly as given; then again from the start when looped,
    // else silence.
    static SignalSource Samples(std::vector<StereoFrame> frames, bool loop);

    // The frame of the next sample clock at that rate.
    StereoFrame Next(uint32_t sampleRate);
    // Gives only silence from now on.
    bool Silent() const;
    // Moves on by that many sample clocks as Next would, without making the frames.
    void Skip(uint64_t frames, uint32_t sampleRate);

private:
    enum class Kind { Silence, Tone, Samples };

    StereoFrame NextTone(uint32_t sampleRate);
    StereoFrame NextSample();

    Kind kind_ = Kind::Silence;
    double frequency_ = 0.0;
    double amplitude_ = 0.0;
    double phase_ = 0.0;  // in cycles, 0 to 1
    std::vector<StereoFrame> frames_;
    bool loop_ = false;
    size_t next_ = 0;
};

}  // namespace sim
