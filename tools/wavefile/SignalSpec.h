// What a user names as a board input's signal: "silence", "tone" (1 kHz at half
// scale) or a WAV file of one or two channels, played in a loop (a mono file feeds
// both channels), as krv5-card --adc-in and krv5play feed take it.
#pragma once

#include "transport/BoardAudio.h"

#include <cstddef>
#include <string>

namespace wavefile {

inline constexpr double kToneHz = 1000.0;
inline constexpr double kToneAmplitude = 0.5;

// False with a message for an unreadable file, more than two channels, or a file
// longer than maxFrames.
bool ParseSignal(const std::string& text, size_t maxFrames, transport::InputSignal* signal, std::string* error);

}  // namespace wavefile
