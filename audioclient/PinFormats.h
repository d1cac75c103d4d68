// What the card's wave filter takes, as its data ranges and the driver's format
// check say: the render pin's rates, channel counts and sample widths, and the
// rates the card's clock can run a recording at.
#pragma once

#include <cstdint>

namespace audioclient {

inline constexpr uint32_t kRenderPin = 0;
inline constexpr uint32_t kCapturePin = 2;

// One data range per rate on the render pin.
inline constexpr uint32_t kRenderRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
inline constexpr uint32_t kRecordRates[] = {8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                            32000, 44100, 48000, 64000, 88200, 96000};
// Mono plays as a pair; the driver sets its DAC pairs for 2, 4, 6 or 8 channels.
inline constexpr uint32_t kRenderChannels[] = {1, 2, 4, 6, 8};
inline constexpr uint32_t kRecordChannels[] = {1, 2};
inline constexpr uint32_t kSampleBits[] = {8, 16, 24, 32};

} // namespace audioclient
