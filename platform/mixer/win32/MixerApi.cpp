#include "platform/mixer/win32/MixerApi.h"

#include "platform/mixer/MixerSystem.h"
#include "platform/mixer/TransportFilter.h"

#include "transport/CardAddress.h"

#include <cstring>
#include <string>
#include <vector>

namespace krv5mixer {

namespace {

// Handles are small numbers offset into a range no device index reaches.
constexpr uintptr_t kHandleBase = 0x4B560000;
constexpr DWORD kObjectTypeMask = 0xF0000000;  // MIXER_OBJECTF_* of the object argument

MixerSystem& System()
{
    static MixerSystem system(std::make_unique<TransportCards>(transport::CardAddressFromEnvironment()));
    return system;
}

MMRESULT Result(MixerResult result)
{
    return static_cast<MMRESULT>(result);
}

HMIXER HandleValue(uint32_t handle)
{
    return reinterpret_cast<HMIXER>(kHandleBase + handle);
}

template <size_t N>
void CopyName(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// The device an object argument names: a mixer handle or a device index.
MixerResult Resolve(HMIXEROBJ object, DWORD flags, MixerDevice** device, uint32_t* deviceIndex)
{
    const DWORD type = flags & kObjectTypeMask;
    if (type == MIXER_OBJECTF_HMIXER) {
        const uintptr_t value = reinterpret_cast<uintptr_t>(object);
        *device = value > kHandleBase
                      ? System().DeviceOfHandle(static_cast<uint32_t>(value - kHandleBase), deviceIndex)
                      : nullptr;
        return *device ? MixerResult::Ok : MixerResult::InvalidHandle;
    }
    if (type != MIXER_OBJECTF_MIXER) {
        return MixerResult::InvalidFlag;  // wave and MIDI objects have no mixer here
    }
    const uintptr_t index = reinterpret_cast<uintptr_t>(object);
    *device = index < 0xFFFFFFFF ? System().Device(static_cast<uint32_t>(index)) : nullptr;
    *deviceIndex = static_cast<uint32_t>(index);
    return *device ? MixerResult::Ok : MixerResult::BadDeviceId;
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
    line->cControls = static_cast<DWORD>(info.controls.size());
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

MixerResult FindLine(const MixerDevice& device, const MIXERLINEA& line, DWORD query, LineInfo* info)
{
    switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION:
        return device.Destination(line.dwDestination, info);
    case MIXER_GETLINEINFOF_SOURCE:
        return device.Source(line.dwDestination, line.dwSource, info);
    case MIXER_GETLINEINFOF_LINEID:
        return device.LineById(line.dwLineID, info);
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        return device.LineByComponentType(line.dwComponentType, info);
    case MIXER_GETLINEINFOF_TARGETTYPE:
        for (uint32_t d = 0; d < device.Caps().destinations; ++d) {
            if (device.Destination(d, info) == MixerResult::Ok && info->targetType == line.Target.dwType) {
                return MixerResult::Ok;
            }
        }
        return MixerResult::InvalidLine;
    default:
        return MixerResult::InvalidFlag;
    }
}

// The entries of a details request: channels times items, the items of a list
// control counted as the caller gives them, which must be the control's.
MixerResult CheckDetails(const MixerDevice& device, const MIXERCONTROLDETAILS* details, size_t entrySize,
                         ControlInfo* control, size_t* entries)
{
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails ||
        details->cbDetails < entrySize || details->cChannels == 0) {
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

DWORD* Entry(const MIXERCONTROLDETAILS* details, size_t index)
{
    return reinterpret_cast<DWORD*>(static_cast<BYTE*>(details->paDetails) + index * details->cbDetails);
}

} // namespace

UINT mixerGetNumDevs()
{
    return System().DeviceCount();
}

MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, LPMIXERCAPSA caps, UINT capsSize)
{
    if (!caps || capsSize == 0) {
        return MMSYSERR_INVALPARAM;
    }
    MixerDevice* device = nullptr;
    uint32_t index = 0;
    const DWORD type = mixerId >= kHandleBase ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER;
    const MixerResult result = Resolve(reinterpret_cast<HMIXEROBJ>(mixerId), type, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    MIXERCAPSA full{};
    full.wMid = device->Caps().manufacturerId;
    full.wPid = device->Caps().productId;
    full.vDriverVersion = device->Caps().driverVersion;
    CopyName(full.szPname, device->Caps().name);
    full.fdwSupport = 0;
    full.cDestinations = device->Caps().destinations;
    std::memcpy(caps, &full, capsSize < sizeof full ? capsSize : sizeof full);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER mixer, UINT mixerId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    (void)instance;  // only function callbacks would receive it
    if (!mixer) {
        return MMSYSERR_INVALPARAM;
    }
    const DWORD callbackType = flags & CALLBACK_TYPEMASK;
    if ((flags & ~CALLBACK_TYPEMASK) != MIXER_OBJECTF_MIXER ||
        (callbackType != CALLBACK_NULL && callbackType != CALLBACK_WINDOW)) {
        return MMSYSERR_INVALFLAG;
    }
    const HWND window = reinterpret_cast<HWND>(callback);
    if (callbackType == CALLBACK_WINDOW && !IsWindow(window)) {
        return MMSYSERR_INVALPARAM;
    }
    HandleChangeCallback notify;
    if (callbackType == CALLBACK_WINDOW) {
        notify = [window](uint32_t handle, uint32_t controlId) {
            PostMessageA(window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(HandleValue(handle)),
                         static_cast<LPARAM>(controlId));
        };
    }
    uint32_t handle = 0;
    const MixerResult result = System().Open(mixerId, std::move(notify), &handle);
    if (result == MixerResult::Ok) {
        *mixer = HandleValue(handle);
    }
    return Result(result);
}

MMRESULT mixerClose(HMIXER mixer)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(mixer);
    if (value <= kHandleBase) {
        return MMSYSERR_INVALHANDLE;
    }
    return Result(System().Close(static_cast<uint32_t>(value - kHandleBase)));
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags)
{
    if (!line || line->cbStruct < sizeof(MIXERLINEA)) {
        return MMSYSERR_INVALPARAM;
    }
    MixerDevice* device = nullptr;
    uint32_t index = 0;
    MixerResult result = Resolve(object, flags, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    LineInfo info;
    result = FindLine(*device, *line, flags & MIXER_GETLINEINFOF_QUERYMASK, &info);
    if (result == MixerResult::Ok) {
        FillLine(*device, index, info, line);
    }
    return Result(result);
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags)
{
    if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA)) {
        return MMSYSERR_INVALPARAM;
    }
    MixerDevice* device = nullptr;
    uint32_t index = 0;
    MixerResult result = Resolve(object, flags, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    std::vector<ControlInfo> found(1);
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
        result = device->LineControls(controls->dwLineID, &found);
        if (result == MixerResult::Ok && (found.empty() || controls->cControls != found.size())) {
            result = MixerResult::InvalidParameter;  // the caller must ask for exactly the line's controls
        }
        break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
        result = device->Control(controls->dwControlID, &found[0]);
        if (result == MixerResult::Ok) {
            controls->dwLineID = found[0].lineId;
        }
        break;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
        result = device->LineControlByType(controls->dwLineID, controls->dwControlType, &found[0]);
        break;
    default:
        result = MixerResult::InvalidFlag;
        break;
    }
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        auto* entry = reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<BYTE*>(controls->pamxctrl) +
                                                       i * controls->cbmxctrl);
        FillControl(found[i], entry);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags)
{
    MixerDevice* device = nullptr;
    uint32_t index = 0;
    MixerResult result = Resolve(object, flags, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    const DWORD query = flags & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    const bool texts = query == MIXER_GETCONTROLDETAILSF_LISTTEXT;
    if (!texts && query != MIXER_GETCONTROLDETAILSF_VALUE) {
        return MMSYSERR_INVALFLAG;
    }
    ControlInfo control;
    size_t entries = 0;
    result = CheckDetails(*device, details, texts ? sizeof(MIXERCONTROLDETAILS_LISTTEXTA) : sizeof(DWORD),
                          &control, &entries);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    if (texts) {
        std::vector<ListText> items;
        result = device->GetListTexts(control.controlId, &items);
        for (size_t i = 0; result == MixerResult::Ok && i < entries; ++i) {
            auto* entry = reinterpret_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(Entry(details, i));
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
        *Entry(details, i) = values[i];
    }
    return Result(result);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags)
{
    MixerDevice* device = nullptr;
    uint32_t index = 0;
    MixerResult result = Resolve(object, flags, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) {
        return MMSYSERR_INVALFLAG;  // no custom controls here
    }
    ControlInfo control;
    size_t entries = 0;
    result = CheckDetails(*device, details, sizeof(DWORD), &control, &entries);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    std::vector<uint32_t> values(entries);
    for (size_t i = 0; i < entries; ++i) {
        values[i] = *Entry(details, i);
    }
    return Result(device->SetValues(control.controlId, details->cChannels, values));
}

} // namespace krv5mixer
