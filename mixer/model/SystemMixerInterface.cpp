/*
 * Implements the mixer interface on the backend's devices. Each operation looks up the device for
 * a device number or an open handle and checks the query flag. It then delegates to the device or
 * to the krv5mixer fill and details helpers, which copy backend records into the API structures.
 * Every operation returns the backend's MixerResult as its number. Open wraps the stored change
 * callback so that notices from the backend reach it with the opened handle and the control id.
 */
#include "mixer/model/SystemMixerInterface.h"

#include "platform/mixer/MixerApiRecords.h"
#include "platform/mixer/MixerSystem.h"

#include <utility>
#include <vector>

namespace krv5model {

namespace {

using krv5mixer::ControlInfo;
using krv5mixer::LineInfo;
using krv5mixer::MixerDevice;
using krv5mixer::MixerResult;

// The interface's return codes are the numeric values of MixerResult, so this cast is the whole
// conversion.
uint32_t Result(MixerResult result)
{
    return static_cast<uint32_t>(result);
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
    // The caps are zeroed first, so any field FillCaps leaves unset reads as zero.
    krv5mixer::FillCaps(*found, caps);
    return Result(MixerResult::Ok);
}

uint32_t SystemMixerInterface::Open(uint32_t device, uintptr_t, MixerHandle* handle)
{
    krv5mixer::HandleChangeCallback notify;
    // With an empty onChange_ the backend receives an empty callback. The window argument is not
    // used at all.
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
    // DeviceOfHandle also yields the index, which FillLine takes together with the line info.
    uint32_t index = 0;
    const MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle), &index);
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    LineInfo info;
    // Any query other than destination or source stays InvalidFlag, and the caller's line is left
    // untouched.
    MixerResult result = MixerResult::InvalidFlag;
    if (query == kGetLineInfoDestination) {
        // Only dwDestination, plus dwSource for a source, is read from the caller's structure
        // before it is filled.
        result = device->Destination(line->dwDestination, &info);
    } else if (query == kGetLineInfoSource) {
        result = device->Source(line->dwDestination, line->dwSource, &info);
    }
    if (result == MixerResult::Ok) {
        krv5mixer::FillLine(*device, index, info, line);
    }
    return Result(result);
}

uint32_t SystemMixerInterface::GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query)
{
    const MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle));
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    // Only the all-controls query is served, into a non-null array whose element size is at least
    // that of a MIXERCONTROLA.
    if (query != kGetLineControlsAll || !controls->pamxctrl || controls->cbmxctrl < sizeof(MIXERCONTROLA)) {
        return Result(MixerResult::InvalidParameter);
    }
    std::vector<ControlInfo> found;
    const MixerResult result = device->LineControls(controls->dwLineID, &found);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    // A line with no controls is refused as well. The caller's count must equal the line's: asking
    // for 2 of a line's 3 controls fails.
    if (found.empty() || controls->cControls != found.size()) {
        return Result(MixerResult::InvalidParameter);  // exactly the line's controls are asked for
    }
    for (size_t i = 0; i < found.size(); ++i) {
        // Entries are stepped by the caller's cbmxctrl, so a caller element larger than
        // MIXERCONTROLA keeps its own stride; FillControl gets each entry's start.
        auto* entry = reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<unsigned char*>(controls->pamxctrl) +
                                                       i * controls->cbmxctrl);
        krv5mixer::FillControl(found[i], entry);
    }
    return Result(MixerResult::Ok);
}

uint32_t SystemMixerInterface::GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle));
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    // Value reads and list-text reads share GetDetails; the flag picks which one.
    const bool texts = query == kDetailsListText;
    if (!texts && query != kDetailsValue) {
        return Result(MixerResult::InvalidFlag);
    }
    return Result(krv5mixer::GetDetails<MIXERCONTROLDETAILS_LISTTEXTA>(*device, details, texts));
}

uint32_t SystemMixerInterface::SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    MixerDevice* device = system_.DeviceOfHandle(static_cast<uint32_t>(handle));
    if (!device) {
        return Result(MixerResult::InvalidHandle);
    }
    // Only values can be written; list texts are refused with InvalidFlag.
    if (query != kDetailsValue) {
        return Result(MixerResult::InvalidFlag);
    }
    return Result(krv5mixer::SetDetails(*device, details));
}

} // namespace krv5model
