/*
 * Binds the model's mixer interface to one of two sets of mixer functions, the winmm calls or the
 * card host backend's, and picks which set serves a device. SystemMixerFunctions and
 * CardHostMixerFunctions each build a static table of forwarding lambdas once; Win32MixerInterface
 * keeps a reference to one table and passes every call through it. ChooseMixerFunctions decides by
 * asking ListsDevice of each set in turn, and MixerInterfaceFor feeds it whether the card address
 * variable is present in the environment.
 */
#include "mixer/model/win32/Win32MixerInterface.h"

#include "platform/mixer/win32/MixerApi.h"
#include "transport/CardAddress.h"

#include <cstdlib>
#include <cstring>

namespace krv5model {

namespace {

HMIXEROBJ Object(MixerHandle handle)
{
    // A MixerHandle is the HMIXER from Open, cast back for the object-taking calls.
    return reinterpret_cast<HMIXEROBJ>(handle);
}

} // namespace

// Forwarders rather than the functions themselves: winmm's are WINAPI, the
// backend's are not, and on 32-bit Windows the two conventions differ.
const MixerFunctions& SystemMixerFunctions()
{
    // A function-local static is built on the first call and lives for the whole process, so the
    // reference Win32MixerInterface keeps never dangles; the lambdas capture nothing, so each
    // converts to the plain function pointer the struct field holds.
    static const MixerFunctions functions = {
        "system",
        [] { return ::mixerGetNumDevs(); },
        [](UINT_PTR device, LPMIXERCAPSA caps, UINT size) { return ::mixerGetDevCapsA(device, caps, size); },
        [](LPHMIXER mixer, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
            return ::mixerOpen(mixer, device, callback, instance, flags);
        },
        [](HMIXER mixer) { return ::mixerClose(mixer); },
        [](HMIXEROBJ object, LPMIXERLINEA line, DWORD flags) { return ::mixerGetLineInfoA(object, line, flags); },
        [](HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags) {
            return ::mixerGetLineControlsA(object, controls, flags);
        },
        [](HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
            return ::mixerGetControlDetailsA(object, details, flags);
        },
        [](HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
            return ::mixerSetControlDetails(object, details, flags);
        },
    };
    return functions;
}

const MixerFunctions& CardHostMixerFunctions()
{
    // Built the same way as the system's table, forwarding to the backend's functions of the same
    // names.
    static const MixerFunctions functions = {
        "card host",
        [] { return krv5mixer::mixerGetNumDevs(); },
        [](UINT_PTR device, LPMIXERCAPSA caps, UINT size) { return krv5mixer::mixerGetDevCapsA(device, caps, size); },
        [](LPHMIXER mixer, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
            return krv5mixer::mixerOpen(mixer, device, callback, instance, flags);
        },
        [](HMIXER mixer) { return krv5mixer::mixerClose(mixer); },
        [](HMIXEROBJ object, LPMIXERLINEA line, DWORD flags) {
            return krv5mixer::mixerGetLineInfoA(object, line, flags);
        },
        [](HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags) {
            return krv5mixer::mixerGetLineControlsA(object, controls, flags);
        },
        [](HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
            return krv5mixer::mixerGetControlDetailsA(object, details, flags);
        },
        [](HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
            return krv5mixer::mixerSetControlDetails(object, details, flags);
        },
    };
    return functions;
}

uint32_t Win32MixerInterface::GetNumDevs()
{
    return functions_.getNumDevs();
}

uint32_t Win32MixerInterface::GetDevCaps(uint32_t device, MIXERCAPSA* caps)
{
    // The structure's size is passed as the mixer API expects it, taken from the caller's
    // MIXERCAPSA.
    return functions_.getDevCaps(device, caps, sizeof *caps);
}

uint32_t Win32MixerInterface::Open(uint32_t device, uintptr_t window, MixerHandle* handle)
{
    HMIXER mixer = nullptr;
    // With a window, notices come to it as MM_MIXM_CONTROL_CHANGE (CALLBACK_WINDOW); with window
    // 0, CALLBACK_NULL asks for none. The instance argument is always 0.
    const MMRESULT result =
        functions_.open(&mixer, device, window, 0, MIXER_OBJECTF_MIXER | (window ? CALLBACK_WINDOW : CALLBACK_NULL));
    // The handle is written only on success; on failure the caller gets the error code and its
    // handle is left as it was.
    if (result == MMSYSERR_NOERROR) {
        *handle = reinterpret_cast<MixerHandle>(mixer);
    }
    return result;
}

uint32_t Win32MixerInterface::Close(MixerHandle handle)
{
    return functions_.close(reinterpret_cast<HMIXER>(handle));
}

uint32_t Win32MixerInterface::GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query)
{
    // The handle came from Open, so MIXER_OBJECTF_HMIXER is added here and callers pass only the
    // query kind, e.g. MIXER_GETLINEINFOF_SOURCE; the three calls below do the same.
    return functions_.getLineInfo(Object(handle), line, MIXER_OBJECTF_HMIXER | query);
}

uint32_t Win32MixerInterface::GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query)
{
    return functions_.getLineControls(Object(handle), controls, MIXER_OBJECTF_HMIXER | query);
}

uint32_t Win32MixerInterface::GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    return functions_.getControlDetails(Object(handle), details, MIXER_OBJECTF_HMIXER | query);
}

uint32_t Win32MixerInterface::SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    return functions_.setControlDetails(Object(handle), details, MIXER_OBJECTF_HMIXER | query);
}

bool ListsDevice(const MixerFunctions& functions, const char* deviceName)
{
    // Every device is asked in order; one whose caps cannot be read is skipped rather than ending
    // the search.
    const UINT count = functions.getNumDevs();
    for (UINT device = 0; device < count; ++device) {
        MIXERCAPSA caps{};
        // The match is exact and case-sensitive, bounded by the size of szPname: "vantrel wave"
        // does not match "Vantrel Wave".
        if (functions.getDevCaps(device, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::strncmp(caps.szPname, deviceName, sizeof caps.szPname) == 0) {
            return true;
        }
    }
    return false;
}

const MixerFunctions& ChooseMixerFunctions(const char* deviceName, bool cardHostNamed, const MixerFunctions& system,
                                           const MixerFunctions& cardHost)
{
    // A card host named in the environment is asked first: that is where the user
    // put the card, and asking the system starts its whole audio stack (under Wine,
    // opening every sound device, a tenth of a second). Otherwise the system is asked
    // first, so a machine that has the card never reaches for a card host.
    if (deviceName == nullptr) {
        // A null name returns the card host without calling any function of either set.
        return cardHost;
    }
    // Without a named card host the && stops here, so the card host is never asked; with one that
    // lacks the device, the system is asked next.
    if (cardHostNamed && ListsDevice(cardHost, deviceName)) {
        return cardHost;
    }
    // When neither lists the device the card host is returned, so a named card host that lacks it
    // is chosen after both were asked.
    return ListsDevice(system, deviceName) ? system : cardHost;
}

std::unique_ptr<Win32MixerInterface> MixerInterfaceFor(const char* deviceName)
{
    // Only the variable's presence matters here; its value is not read.
    const bool cardHostNamed = std::getenv(transport::kCardAddressVariable) != nullptr;
    return std::make_unique<Win32MixerInterface>(
        ChooseMixerFunctions(deviceName, cardHostNamed, SystemMixerFunctions(), CardHostMixerFunctions()));
}

} // namespace krv5model
