// The mixer interface of a Windows program: the system's (winmm) where the system's
// mixer lists the card's device, else the card host's backend (platform/mixer/win32),
// which serves the same device under Wine or wherever the system cannot see the
// card; a card host that KRV5_CARD names is asked before the system. Both take window notifications (CALLBACK_WINDOW), so the model's hidden
// window works alike over either.
#pragma once

#include "mixer/model/MixerInterface.h"

#include <windows.h>
#include <mmsystem.h>

#include <memory>

namespace krv5model {

// The mixer functions of one implementation, with the system's signatures.
struct MixerFunctions {
    const char* name;  // "system" or "card host"
    UINT (*getNumDevs)();
    MMRESULT (*getDevCaps)(UINT_PTR device, LPMIXERCAPSA caps, UINT size);
    MMRESULT (*open)(LPHMIXER mixer, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
    MMRESULT (*close)(HMIXER mixer);
    MMRESULT (*getLineInfo)(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags);
    MMRESULT (*getLineControls)(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags);
    MMRESULT (*getControlDetails)(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
    MMRESULT (*setControlDetails)(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags);
};

const MixerFunctions& SystemMixerFunctions();
const MixerFunctions& CardHostMixerFunctions();

class Win32MixerInterface final : public IMixerInterface {
public:
    explicit Win32MixerInterface(const MixerFunctions& functions) : functions_(functions) {}

    const MixerFunctions& Functions() const { return functions_; }

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(uint32_t device, MIXERCAPSA* caps) override;
    uint32_t Open(uint32_t device, uintptr_t window, MixerHandle* handle) override;
    uint32_t Close(MixerHandle handle) override;
    uint32_t GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query) override;
    uint32_t GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query) override;
    uint32_t GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override;
    uint32_t SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override;

private:
    const MixerFunctions& functions_;
};

// True when `functions` list a device named exactly `deviceName`.
bool ListsDevice(const MixerFunctions& functions, const char* deviceName);

// The implementation to serve `deviceName`: with a card host named (KRV5_CARD), the
// card host's when it lists the device; else the system's when it lists it; else the
// card host's. A null name asks neither.
const MixerFunctions& ChooseMixerFunctions(const char* deviceName, bool cardHostNamed, const MixerFunctions& system,
                                           const MixerFunctions& cardHost);

// The interface over ChooseMixerFunctions' choice for this process.
std::unique_ptr<Win32MixerInterface> MixerInterfaceFor(const char* deviceName);

} // namespace krv5model
