// The values behind a mixer button: a check box bound to a boolean control (a
// mute) or to one item of a multi-item control (a source selector).
#pragma once

#include "mixer/model/MixerModel.h"

#include <cstdint>
#include <optional>

namespace krv5controls {

// The check state the button shows: the control's value (itemCount 0) or the
// entry of its item. nullopt when the read fails or the item does not exist.
std::optional<bool> ReadButtonCheck(krv5model::CMixerModel& model, uint32_t controlId,
                                    uint32_t itemCount, uint32_t itemIndex);

// Writes the button's state: every channel of a boolean control; for an item, the
// item's entry among the values the device has now. A ticked item of a MUX (one
// source at a time) clears the other entries first. False when nothing was written.
bool WriteButtonCheck(krv5model::CMixerModel& model, const krv5model::MIXERCONTROLA& control,
                      uint32_t itemCount, uint32_t itemIndex, bool checked);

} // namespace krv5controls
