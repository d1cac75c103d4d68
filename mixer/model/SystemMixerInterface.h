// The mixer interface's operations over the mixer backend's devices of one process
// (krv5mixer::MixerSystem), for programs that use the model where no window
// receives notifications: the Linux tools, and tools on Windows that talk to the
// card host directly. Change notices go to a callback on the backend's thread.
#pragma once

#include "mixer/model/MixerInterface.h"

#include <functional>

namespace krv5mixer {
class MixerSystem;
}

namespace krv5model {

class SystemMixerInterface final : public IMixerInterface {
public:
    using ChangeCallback = std::function<void(MixerHandle handle, uint32_t controlId)>;

    // `system` is not owned. `onChange` may be empty: no notices then.
    SystemMixerInterface(krv5mixer::MixerSystem& system, ChangeCallback onChange);

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(uint32_t device, MIXERCAPSA* caps) override;
    uint32_t Open(uint32_t device, uintptr_t window, MixerHandle* handle) override;
    uint32_t Close(MixerHandle handle) override;
    uint32_t GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query) override;
    uint32_t GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query) override;
    uint32_t GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override;
    uint32_t SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override;

private:
    krv5mixer::MixerSystem& system_;
    ChangeCallback onChange_;
};

} // namespace krv5model
