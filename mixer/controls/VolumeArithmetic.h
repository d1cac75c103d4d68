// The arithmetic between a stereo (or mono) volume control and the volume strip's
// two sliders: the volume slider shows the louder channel, position 0 at the top
// meaning loudest; the balance slider shows the ratio between the channels, 0 in
// the centre and negative positions leaning left. Values count from 0; the
// control's minimum only enters through the span.
#pragma once

#include <cstdint>
#include <optional>

namespace krv5controls {

struct StereoValues {
    uint32_t left = 0;
    uint32_t right = 0;
    bool operator==(const StereoValues&) const = default;
};

// Mixer to sliders. rmax is the slider's range maximum (steps - 1); both are
// nullopt when rmax is 0 or less, and the balance also when both channels are 0
// (the balance slider then stays where it is).
std::optional<int> VolumePosition(uint32_t loudest, uint32_t span, int rmax);
std::optional<int> BalancePosition(uint32_t left, uint32_t right, int rmax);

// Sliders to mixer. A stereo volume move keeps the balance; a mono one loses the
// remainder of span / rmax, as the stereo formula does not (with span 65535 and
// rmax 31 the top writes 65534 on a mono line and 65535 on a stereo one).
StereoValues StereoFromVolumeSlider(int position, int rmax, uint32_t span, int balancePosition,
                                    int balanceRmax);
uint32_t MonoFromVolumeSlider(int position, int rmax, uint32_t span);
// A balance move: the louder channel keeps the volume, the other follows the balance.
StereoValues StereoFromBalanceSlider(StereoValues current, int balancePosition, int balanceRmax);

// About one tick mark per 12 pixels of strip height.
int TickFrequency(uint32_t steps, int stripHeight);

// Where a click beside the thumb of an audio slider puts it: min + (max - min) *
// (at - channelStart) / (channelEnd - thumbLength / 2 - channelStart), truncated
// toward zero (the trackbar clamps what lies beyond its range). nullopt when the
// click lies outside the channel or the channel has no length.
std::optional<int> ClickPosition(int at, int channelStart, int channelEnd, int thumbLength,
                                 int minimum, int maximum);

} // namespace krv5controls
