// The mixer interface's records (MIXERCAPSA, MIXERLINEA, MIXERCONTROLA and the
// details requests) filled from and applied to a MixerDevice. Templates over the
// record types, so that the system's own layouts (<mmsystem.h>) and the portable
// declarations of the same layouts serve one piece of code.
#pragma once

#include "platform/mixer/MixerDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace krv5mixer {

// A fixed name field: cut to fit, zero-filled.
template <size_t N>
void CopyName(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// Fields the caller leaves alone (support flags, structure size) stay as they are.
template <typename Caps>
void FillCaps(const MixerDevice& device, Caps* caps)
{
    caps->wMid = device.Caps().manufacturerId;
    caps->wPid = device.Caps().productId;
    caps->vDriverVersion = device.Caps().driverVersion;
    CopyName(caps->szPname, device.Caps().name);
    caps->cDestinations = device.Caps().destinations;
}

template <typename Line>
void FillLine(const MixerDevice& device, uint32_t deviceIndex, const LineInfo& info, Line* line)
{
    line->dwDestination = info.destination;
    line->dwSource = info.IsSource() ? info.source : 0;
    line->dwLineID = info.lineId;
    line->fdwLine = info.flags;
    line->dwUser = 0;
    line->dwComponentType = info.componentType;
    line->cChannels = info.channels;
    line->cConnections = info.connections;
    line->cControls = static_cast<uint32_t>(info.controls.size());
    CopyName(line->szShortName, info.shortName);
    CopyName(line->szName, info.name);
    line->Target.dwType = info.targetType;
    line->Target.dwDeviceID = deviceIndex;
    line->Target.wMid = device.Caps().manufacturerId;
    line->Target.wPid = device.Caps().productId;
    line->Target.vDriverVersion = device.Caps().driverVersion;
    CopyName(line->Target.szPname, device.Caps().name);
}

template <typename Control>
void FillControl(const ControlInfo& info, Control* control)
{
    std::memset(control, 0, sizeof *control);
    control->cbStruct = sizeof *control;
    control->dwControlID = info.controlId;
    control->dwControlType = info.type;
    control->fdwControl = info.flags;
    control->cMultipleItems = info.multipleItems;
    CopyName(control->szShortName, info.shortName);
    CopyName(control->szName, info.name);
    control->Bounds.dwMinimum = info.minimum;
    control->Bounds.dwMaximum = info.maximum;
    control->Metrics.cSteps = info.steps;
}

// Entry `index` of a details request, `cbDetails` bytes apart.
template <typename Entry, typename Details>
Entry* DetailsEntry(const Details* details, size_t index)
{
    return reinterpret_cast<Entry*>(static_cast<unsigned char*>(details->paDetails) + index * details->cbDetails);
}

// The entries of a details request: channels times items, the items of a list
// control counted as the caller gives them, which must be the control's.
template <typename Details>
MixerResult CheckDetails(const MixerDevice& device, const Details* details, size_t entrySize, ControlInfo* control,
                         size_t* entries)
{
    if (!details || !details->paDetails || details->cbDetails < entrySize || details->cChannels == 0) {
        return MixerResult::InvalidParameter;
    }
    const MixerResult result = device.Control(details->dwControlID, control);
    if (result != MixerResult::Ok) {
        return result;
    }
    if (control->multipleItems != 0 && details->cMultipleItems != control->multipleItems) {
        return MixerResult::InvalidParameter;
    }
    *entries = size_t(details->cChannels) * (control->multipleItems ? control->multipleItems : 1);
    return MixerResult::Ok;
}

// A value request (32-bit entries) or a list-text request (`TextEntry` entries),
// answered from the device.
template <typename TextEntry, typename Details>
MixerResult GetDetails(MixerDevice& device, const Details* details, bool texts)
{
    ControlInfo control;
    size_t entries = 0;
    MixerResult result =
        CheckDetails(device, details, texts ? sizeof(TextEntry) : sizeof(uint32_t), &control, &entries);
    if (result != MixerResult::Ok) {
        return result;
    }
    if (texts) {
        std::vector<krv5mixer::ListText> items;
        result = device.GetListTexts(control.controlId, &items);
        if (result == MixerResult::Ok && items.empty()) {
            result = MixerResult::InvalidControl;  // a control without items has no list texts
        }
        for (size_t i = 0; result == MixerResult::Ok && i < entries; ++i) {
            auto* entry = DetailsEntry<TextEntry>(details, i);
            const krv5mixer::ListText& item = items[i % items.size()];
            entry->dwParam1 = item.param1;
            entry->dwParam2 = item.param2;
            CopyName(entry->szName, item.name);
        }
        return result;
    }
    std::vector<uint32_t> values;
    result = device.GetValues(control.controlId, details->cChannels, &values);
    if (result == MixerResult::Ok && values.size() != entries) {
        result = MixerResult::InvalidParameter;
    }
    for (size_t i = 0; result == MixerResult::Ok && i < entries; ++i) {
        *DetailsEntry<uint32_t>(details, i) = values[i];
    }
    return result;
}

// A value request sent to the device.
template <typename Details>
MixerResult SetDetails(MixerDevice& device, const Details* details)
{
    ControlInfo control;
    size_t entries = 0;
    const MixerResult result = CheckDetails(device, details, sizeof(uint32_t), &control, &entries);
    if (result != MixerResult::Ok) {
        return result;
    }
    std::vector<uint32_t> values(entries);
    for (size_t i = 0; i < entries; ++i) {
        values[i] = *DetailsEntry<uint32_t>(details, i);
    }
    return device.SetValues(control.controlId, details->cChannels, values);
}

} // namespace krv5mixer
