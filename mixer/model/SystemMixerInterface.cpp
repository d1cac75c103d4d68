#include "mixer/model/SystemMixerInterface.h"

#include "platform/mixer/MixerSystem.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace krv5model {

namespace {

using krv5mixer::ControlInfo;
using krv5mixer::LineInfo;
using krv5mixer::ListText;
using krv5mixer::MixerDevice;
using krv5mixer::MixerResult;

uint32_t Result(MixerResult result)
{
    return static_cast<uint32_t>(result);
}

template <size_t N>
void CopyName(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

void FillLine(const MixerDevice& device, uint32_t deviceIndex, const LineInfo& info, MIXERLINEA* line)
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

void FillControl(const ControlInfo& info, MIXERCONTROLA* control)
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

// The entries a details request carries: channels times the control's items.
MixerResult CheckDetails(const MixerDevice& device, const MIXERCONTROLDETAILS* details, size_t entrySize,
                         ControlInfo* control, size_t* entries)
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

template <typename Entry>
Entry* EntryAt(const MIXERCONTROLDETAILS* details, size_t index)
{
    return reinterpret_cast<Entry*>(static_cast<unsigned char*>(details->paDetails) + index * details->cbDetails);
}

} // namespace

SystemMixerInterface::SystemMixerInterface(krv5mixer::MixerSystem& system, ChangeCallback onChange)
    : system_(system), onChange_(std::move(onChange))
{
}

uint32_t SystemMixerInterface::GetNumDevs()
{
    return system_.DeviceCount();
}

uint32_t SystemMixerInterface::GetDevCaps(uint32_t device, MIXERCAPSA* caps)
{
    const MixerDevice* found = system_.Device(device);
    if (!found) {
        return Result(MixerResult::BadDeviceId);
    }
    *caps = MIXERCAPSA{};
    caps->wMid = found->Caps().manufacturerId;
    caps->wPid = found->Caps().productId;
    caps->vDriverVersion = found->Caps().driverVersion;
    CopyName(caps->szPname, found->Caps().name);
    caps->cDestinations = found->Caps().destinations;
    return Result(MixerResult::Ok);
}

uint32_t SystemMixerInterface::Open(uint32_t device, uintptr_t, MixerHandle* handle)
{
    krv5mixer::HandleChangeCallback notify;
    if (onChange_) {
        notify = [this](uint32_t opened, uint32_t controlId) { onChange_(opened, controlId); };
    }
    uint32_t opened = 0;
    const MixerResult result = system_.Open(device, std::move(notify), &opened);
    if (result == MixerResult::Ok) {
        *handle = opened;
    }
    return Result(result);
}

uint32_t SystemMixerInterface::Close(MixerHandle handle)
{
    return Result(system_.Close(static_cast<uint32_t>(handle)));
}

uint32_t SystemMixerInterface::GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query)
{
    uint32_t index = 0;
    const MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle), &index);
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    LineInfo info;
    MixerResult result = MixerResult::InvalidFlag;
    if (query == kGetLineInfoDestination) {
        result = device->Destination(line->dwDestination, &info);
    } else if (query == kGetLineInfoSource) {
        result = device->Source(line->dwDestination, line->dwSource, &info);
    }
    if (result == MixerResult::Ok) {
        FillLine(*device, index, info, line);
    }
    return Result(result);
}

uint32_t SystemMixerInterface::GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query)
{
    const MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle));
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    if (query != kGetLineControlsAll || !controls->pamxctrl || controls->cbmxctrl < sizeof(MIXERCONTROLA)) {
        return Result(MixerResult::InvalidParameter);
    }
    std::vector<ControlInfo> found;
    const MixerResult result = device->LineControls(controls->dwLineID, &found);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    if (found.empty() || controls->cControls != found.size()) {
        return Result(MixerResult::InvalidParameter);  // exactly the line's controls are asked for
    }
    for (size_t i = 0; i < found.size(); ++i) {
        FillControl(found[i], reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<unsigned char*>(controls->pamxctrl) +
                                                                i * controls->cbmxctrl));
    }
    return Result(MixerResult::Ok);
}

uint32_t SystemMixerInterface::GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle));
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    const bool texts = query == kDetailsListText;
    if (!texts && query != kDetailsValue) {
        return Result(MixerResult::InvalidFlag);
    }
    ControlInfo control;
    size_t entries = 0;
    MixerResult result = CheckDetails(*device, details, texts ? sizeof(MIXERCONTROLDETAILS_LISTTEXTA) : 4,
                                      &control, &entries);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    if (texts) {
        std::vector<ListText> items;
        result = device->GetListTexts(control.controlId, &items);
        if (result == MixerResult::Ok && items.empty()) {
            result = MixerResult::InvalidControl;
        }
        for (size_t i = 0; result == MixerResult::Ok && i < entries; ++i) {
            auto* entry = EntryAt<MIXERCONTROLDETAILS_LISTTEXTA>(details, i);
            const ListText& item = items[i % items.size()];
            entry->dwParam1 = item.param1;
            entry->dwParam2 = item.param2;
            CopyName(entry->szName, item.name);
        }
        return Result(result);
    }
    std::vector<uint32_t> values;
    result = device->GetValues(control.controlId, details->cChannels, &values);
    if (result == MixerResult::Ok && values.size() != entries) {
        result = MixerResult::InvalidParameter;
    }
    for (size_t i = 0; result == MixerResult::Ok && i < entries; ++i) {
        *EntryAt<uint32_t>(details, i) = values[i];
    }
    return Result(result);
}

uint32_t SystemMixerInterface::SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle));
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    if (query != kDetailsValue) {
        return Result(MixerResult::InvalidFlag);
    }
    ControlInfo control;
    size_t entries = 0;
    const MixerResult result = CheckDetails(*device, details, 4, &control, &entries);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    std::vector<uint32_t> values(entries);
    for (size_t i = 0; i < entries; ++i) {
        values[i] = *EntryAt<uint32_t>(details, i);
    }
    return Result(device->SetValues(control.controlId, details->cChannels, values));
}

} // namespace krv5model
