/*
 * Reads and writes the check state of a mixer button through the model. With itemCount 0 the
 * control is one boolean, read or set as a whole. Otherwise the full array of entries is read, one
 * entry is changed and the whole array is written back, so the other items keep the values the
 * device reports now. ReadItems sizes that array to the larger of the caller's item count and the
 * model's own count for the control.
 */
#include "mixer/controls/MixerButtonValues.h"

#include <algorithm>
#include <vector>

namespace krv5controls {
namespace {

constexpr uint32_t kMuxType = 0x70010001; // MIXERCONTROL_CONTROLTYPE_MUX

// All entries of the control: the model reads the control's own count, which may
// exceed the item count the page gave the button.
bool ReadItems(krv5model::CMixerModel& model, uint32_t controlId, uint32_t itemCount,
               std::vector<uint32_t>* values)
{
    krv5model::MixerControlRecord* record = nullptr;
    if (!model.FindControl(controlId, &record)) {
        return false;
    }
    // With itemCount 3 and a record count of 4, the array holds 4 entries and 16 bytes are passed
    // to the model.
    values->assign(std::max(itemCount, record->count), 0);
    return model.GetBooleanValues(controlId, values->data(),
                                  static_cast<uint32_t>(values->size() * sizeof(uint32_t)));
}

} // namespace

std::optional<bool> ReadButtonCheck(krv5model::CMixerModel& model, uint32_t controlId,
                                    uint32_t itemCount, uint32_t itemIndex)
{
    if (itemCount == 0) {
        uint32_t value = 0;
        return model.GetBooleanValue(controlId, &value) ? std::optional<bool>(value != 0)
                                                        : std::nullopt;
    }
    std::vector<uint32_t> values;
    // The index is checked before anything is read, so an item beyond the count returns nullopt
    // without touching the model.
    if (itemIndex >= itemCount || !ReadItems(model, controlId, itemCount, &values)) {
        return std::nullopt;
    }
    return values[itemIndex] != 0;
}

bool WriteButtonCheck(krv5model::CMixerModel& model, const krv5model::MIXERCONTROLA& control,
                      uint32_t itemCount, uint32_t itemIndex, bool checked)
{
    const uint32_t value = checked ? 1 : 0;
    if (itemCount == 0) {
        return model.SetBooleanValue(control.dwControlID, value);
    }
    std::vector<uint32_t> values;
    if (itemIndex >= itemCount || !ReadItems(model, control.dwControlID, itemCount, &values)) {
        return false;
    }
    // The clear runs only on a tick, so unticking a MUX item clears just that item. Only the first
    // itemCount entries are zeroed; any entries past them keep their read values.
    if (control.dwControlType == kMuxType && checked) {
        std::fill(values.begin(), values.begin() + itemCount, 0u);
    }
    values[itemIndex] = value;
    return model.SetBooleanValues(control.dwControlID, values.data(),
                                  static_cast<uint32_t>(values.size() * sizeof(uint32_t)));
}

} // namespace krv5controls
