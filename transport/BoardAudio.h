// The simulated board's outside world over the card host's socket: what its DAC and
// S/PDIF output played, and what its ADC and S/PDIF inputs hear. A BoardAudio frame
// names the operation in its code and the card index in its arg; its payload holds
// the operation's parameters in fixed little-endian layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace transport {

enum class BoardAudioOp : uint32_t {
    TakeDacOutput = 1,      // payload: u32 most frames wanted (0: as many as a reply holds)
    TakeSpdifOutput = 2,    // reply: a CapturedBlock
    SetCaptureLimit = 3,    // payload: u64 frames kept per output until taken
    SetAdcInput = 4,        // payload: an InputSignal
    SetSpdifInput = 5,      // payload: an InputSignal
    SetSpdifInputRate = 6,  // payload: u32 Hz, 0 for no signal
};

bool IsBoardAudioOp(uint32_t code);

// What an input hears. Samples are 32-bit words, left and right interleaved, with
// the sample in the top bits as the converters deliver it.
struct InputSignal {
    enum class Kind : uint32_t { Silence = 0, Tone = 1, Samples = 2 };

    Kind kind = Kind::Silence;
    double frequencyHz = 0.0;
    double amplitude = 0.0;
    std::vector<uint32_t> samples;
    bool loop = false;

    static InputSignal Tone(double frequencyHz, double amplitude);
    static InputSignal Frames(std::vector<uint32_t> interleaved, bool loop);
};

// Frames of one output, channels interleaved, in the order taken from the board.
struct CapturedBlock {
    uint32_t channels = 0;
    uint64_t droppedFrames = 0;  // beyond the board's capture limit since the last take
    std::vector<uint32_t> samples;

    size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// The most stereo frames one InputSignal payload carries.
size_t MaxSignalFrames();
// The most frames of `channels` channels one reply carries.
size_t MaxBlockFrames(uint32_t channels);

std::vector<uint8_t> EncodeUint(uint64_t value, size_t bytes);
// False unless the payload is exactly `bytes` long.
bool DecodeUint(const std::vector<uint8_t>& payload, size_t bytes, uint64_t* value);

std::vector<uint8_t> EncodeSignal(const InputSignal& signal);
// False with a reason for a payload that is not a well-formed signal.
bool DecodeSignal(const std::vector<uint8_t>& payload, InputSignal* signal, std::string* error);

std::vector<uint8_t> EncodeCapturedBlock(const CapturedBlock& block);
bool DecodeCapturedBlock(const std::vector<uint8_t>& payload, CapturedBlock* block);

} // namespace transport
