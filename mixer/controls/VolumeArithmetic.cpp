#include "mixer/controls/VolumeArithmetic.h"

#include <algorithm>

namespace krv5controls {
namespace {

// Units per slider step; a control with more steps than units counts one.
uint32_t UnitsPerStep(uint32_t span, int rmax)
{
    return std::max<uint32_t>(span / static_cast<uint32_t>(rmax), 1);
}

// x in -1 ... 1: how far the balance leans; the quieter channel is (1 - |x|) × the louder.
uint32_t Quieter(double lean, uint32_t louder)
{
    return static_cast<uint32_t>((1.0 - lean) * louder + 0.5);
}

StereoValues Balanced(uint32_t louder, int balancePosition, int balanceRmax)
{
    const double x = balanceRmax > 0 ? static_cast<double>(balancePosition) / balanceRmax : 0.0;
    if (x >= 0) {
        return {Quieter(x, louder), louder};
    }
    return {louder, Quieter(-x, louder)};
}

} // namespace

std::optional<int> VolumePosition(uint32_t loudest, uint32_t span, int rmax)
{
    if (rmax <= 0) {
        return std::nullopt;
    }
    const uint32_t steps = loudest / UnitsPerStep(span, rmax);
    // A span that is no multiple of rmax can count more steps than the slider has.
    return rmax - static_cast<int>(std::min<uint32_t>(steps, static_cast<uint32_t>(rmax)));
}

std::optional<int> BalancePosition(uint32_t left, uint32_t right, int rmax)
{
    if (rmax <= 0 || (left == 0 && right == 0)) {
        return std::nullopt;
    }
    const double l = left;
    const double r = right;
    const double balance = left >= right ? r / l - 1.0 : 1.0 - l / r;
    return static_cast<int>(rmax * balance); // truncated toward zero
}

StereoValues StereoFromVolumeSlider(int position, int rmax, uint32_t span, int balancePosition,
                                    int balanceRmax)
{
    if (rmax <= 0) {
        return {};
    }
    // The product first, in 64 bits: a 32-bit product would wrap for wide spans.
    const uint64_t fromTop = static_cast<uint64_t>(std::clamp(rmax - position, 0, rmax));
    const auto volume = static_cast<uint32_t>(fromTop * span / static_cast<uint64_t>(rmax));
    return Balanced(volume, balancePosition, balanceRmax);
}

uint32_t MonoFromVolumeSlider(int position, int rmax, uint32_t span)
{
    if (rmax <= 0) {
        return 0;
    }
    const auto fromTop = static_cast<uint64_t>(std::clamp(rmax - position, 0, rmax));
    return static_cast<uint32_t>(std::min<uint64_t>(fromTop * UnitsPerStep(span, rmax), span));
}

StereoValues StereoFromBalanceSlider(StereoValues current, int balancePosition, int balanceRmax)
{
    return Balanced(std::max(current.left, current.right), balancePosition, balanceRmax);
}

int TickFrequency(uint32_t steps, int stripHeight)
{
    const auto marks = static_cast<uint32_t>(std::max(0, stripHeight) / 12);
    return steps > marks ? static_cast<int>(steps / std::max<uint32_t>(marks, 1)) : 1;
}

std::optional<int> ClickPosition(int at, int channelStart, int channelEnd, int thumbLength,
                                 int minimum, int maximum)
{
    const int length = channelEnd - thumbLength / 2 - channelStart;
    if (at < channelStart || at > channelEnd || length <= 0) {
        return std::nullopt;
    }
    const double position = minimum + static_cast<double>(maximum - minimum) *
                                          (at - channelStart) / length;
    return static_cast<int>(position); // truncated toward zero
}

} // namespace krv5controls
