/*
 * Feeds each change of the GPIO levels to the converters in a fixed order. The codec's reset line
 * goes first, then the serial link to the codec and receiver, then the AC'97 codec. One log
 * collects every malformed transfer.
 */
#include "sim/envy24ht/Converters.h"

#include "sim/envy24ht/GpioLines.h"

namespace sim {

Converters::Converters(uint32_t initialLevels)
    : codec_(log_, (initialLevels & LineBit(line::kCodecReset)) != 0),
      receiver_(log_),
      link_(log_),
      ac97_(log_)
{
    link_.Connect(codec_, line::kCodecSelect, initialLevels);
    link_.Connect(receiver_, line::kReceiverSelect, initialLevels);
}

void Converters::OnLevels(uint32_t before, uint32_t after)
{
    if (before == after) {
        return;
    }
    const LineChange change{before, after};
    // Reset is applied before the link sees the same change, so a falling reset line stops the
    // codec listening to it.
    if (change.Changed(LineBit(line::kCodecReset))) {
        codec_.SetResetLine(change.High(line::kCodecReset));
    }
    link_.OnLevels(change);
    ac97_.OnLevels(change);
}

}  // namespace sim
