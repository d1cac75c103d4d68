/*
 * Implements the mixer interface's operations over one process-wide MixerSystem, which is built on
 * first use with the card address taken from the environment. Each call first turns its object
 * argument and MIXER_OBJECTF_* flags into a MixerDevice and device index through Resolve. It then
 * queries the device and copies the answer into the caller's Windows structures through FillCaps,
 * FillLine, FillControl, GetDetails or SetDetails. Handles given to callers are the system's
 * handle numbers plus kHandleBase. Every MixerResult is returned by a plain cast, so its values
 * must equal the matching MMRESULT codes.
 */
#include "platform/mixer/win32/MixerApi.h"

#include "platform/mixer/MixerApiRecords.h"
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
    // A function-local static, built once on the first call and kept until the process exits; the
    // environment is read only then, so a later change to it has no effect.
    static MixerSystem system(std::make_unique<TransportCards>(transport::CardAddressFromEnvironment()));
    return system;
}

MMRESULT Result(MixerResult result)
{
    // No translation table: each MixerResult value must already be the MMRESULT code it stands
    // for, with Ok as MMSYSERR_NOERROR.
    return static_cast<MMRESULT>(result);
}

HMIXER HandleValue(uint32_t handle)
{
    // Handle number 3 becomes 0x4B560003; mixerClose and Resolve subtract the base again.
    return reinterpret_cast<HMIXER>(kHandleBase + handle);
}

// The device an object argument names: a mixer handle or a device index.
MixerResult Resolve(HMIXEROBJ object, DWORD flags, MixerDevice** device, uint32_t* deviceIndex)
{
    // Only the top four bits pick the object type; the query bits below them are left to each
    // caller.
    const DWORD type = flags & kObjectTypeMask;
    if (type == MIXER_OBJECTF_HMIXER) {
        // Only values strictly above the base count as handles, so the base itself and small
        // numbers such as device indexes fail as InvalidHandle.
        const uintptr_t value = reinterpret_cast<uintptr_t>(object);
        *device = value > kHandleBase
                      ? System().DeviceOfHandle(static_cast<uint32_t>(value - kHandleBase), deviceIndex)
                      : nullptr;
        return *device ? MixerResult::Ok : MixerResult::InvalidHandle;
    }
    if (type != MIXER_OBJECTF_MIXER) {
        return MixerResult::InvalidFlag;  // wave and MIDI objects have no mixer here
    }
    // A device index arrives in the pointer-sized object; values of 0xFFFFFFFF and above name no
    // device, and deviceIndex is written even when the lookup fails.
    const uintptr_t index = reinterpret_cast<uintptr_t>(object);
    *device = index < 0xFFFFFFFF ? System().Device(static_cast<uint32_t>(index)) : nullptr;
    *deviceIndex = static_cast<uint32_t>(index);
    return *device ? MixerResult::Ok : MixerResult::BadDeviceId;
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
        // Only destination lines are searched; the first whose target type matches wins, and info
        // then holds that destination.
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

} // namespace

UINT mixerGetNumDevs()
{
    return System().DeviceCount();
}

MMRESULT mixerGetDevCapsA(UINT_PTR mixerId, LPMIXERCAPSA caps, UINT capsSize)
{
    // A zero size is refused; any other size is accepted and bounds the copy below.
    if (!caps || capsSize == 0) {
        return MMSYSERR_INVALPARAM;
    }
    MixerDevice* device = nullptr;
    uint32_t index = 0;
    // The id is taken as a handle from kHandleBase up and as a device index below it; the base
    // value itself then fails in Resolve as an invalid handle.
    const DWORD type = mixerId >= kHandleBase ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER;
    const MixerResult result = Resolve(reinterpret_cast<HMIXEROBJ>(mixerId), type, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    MIXERCAPSA full{};
    FillCaps(*device, &full);
    // Copies the smaller of capsSize and the full structure, so a short buffer gets only the
    // leading fields.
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
    // Besides the callback type, the flags may carry nothing but MIXER_OBJECTF_MIXER, so mixerOpen
    // takes only a device index.
    if ((flags & ~CALLBACK_TYPEMASK) != MIXER_OBJECTF_MIXER ||
        (callbackType != CALLBACK_NULL && callbackType != CALLBACK_WINDOW)) {
        return MMSYSERR_INVALFLAG;
    }
    const HWND window = reinterpret_cast<HWND>(callback);
    if (callbackType == CALLBACK_WINDOW && !IsWindow(window)) {
        return MMSYSERR_INVALPARAM;
    }
    // Stays empty for CALLBACK_NULL, so such a handle gets no notifications.
    HandleChangeCallback notify;
    if (callbackType == CALLBACK_WINDOW) {
        // Captures the window by value and posts rather than sends, so the message is handled on
        // the window's own thread, with wParam the handle the caller holds.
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
    // Same rule as Resolve: only values above the base can be handles.
    if (value <= kHandleBase) {
        return MMSYSERR_INVALHANDLE;
    }
    return Result(System().Close(static_cast<uint32_t>(value - kHandleBase)));
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags)
{
    // The size is checked before the object is resolved, so a short structure fails with
    // MMSYSERR_INVALPARAM whatever the handle.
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
    // One slot serves the single-control queries; for MIXER_GETLINECONTROLSF_ALL, LineControls
    // supplies the list, which must then be non-empty and exactly cControls long.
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
            // A lookup by id also reports which line the control is on.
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
        // Entries are spaced cbmxctrl bytes apart, which may exceed the structure: with cbmxctrl
        // 256, entry 2 starts 512 bytes into pamxctrl.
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
    // The object is resolved before the flags and the structure are checked, so a bad handle or
    // device reports that error first.
    MixerResult result = Resolve(object, flags, &device, &index);
    if (result != MixerResult::Ok) {
        return Result(result);
    }
    const DWORD query = flags & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    const bool texts = query == MIXER_GETCONTROLDETAILSF_LISTTEXT;
    if (!texts && query != MIXER_GETCONTROLDETAILSF_VALUE) {
        return MMSYSERR_INVALFLAG;
    }
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS)) {
        return MMSYSERR_INVALPARAM;
    }
    // texts picks list-text entries over values; the template argument is the ANSI list-text
    // record.
    return Result(GetDetails<MIXERCONTROLDETAILS_LISTTEXTA>(*device, details, texts));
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
    if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS)) {
        return MMSYSERR_INVALPARAM;
    }
    return Result(SetDetails(*device, details));
}

} // namespace krv5mixer
