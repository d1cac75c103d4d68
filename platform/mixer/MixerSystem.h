// The mixer interface of one process: the devices of the cards it can reach and
// the handles opened on them. Each open handle is told of every change of its
// device's controls, its own changes included, as the system's mixer does.
#pragma once

#include "platform/mixer/MixerDevice.h"
#include "platform/mixer/MixerFilter.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krv5mixer {

// A change on the device of an open handle: the handle and the control id.
using HandleChangeCallback = std::function<void(uint32_t handle, uint32_t controlId)>;

class MixerSystem {
public:
    explicit MixerSystem(std::unique_ptr<IMixerCards> cards);
    ~MixerSystem();
    MixerSystem(const MixerSystem&) = delete;
    MixerSystem& operator=(const MixerSystem&) = delete;

    // Finds the cards on first use (and again while none was found and no handle
    // is open, so that a card host started later is seen).
    uint32_t DeviceCount();
    // Why cards were left out (or none found), empty when all went well.
    std::string EnumerationError();

    // Device by index; null beyond the count.
    MixerDevice* Device(uint32_t index);

    MixerResult Open(uint32_t device, HandleChangeCallback callback, uint32_t* handle);
    MixerResult Close(uint32_t handle);
    // The device of an open handle; null when the handle is not open.
    MixerDevice* DeviceOfHandle(uint32_t handle, uint32_t* deviceIndex = nullptr);

private:
    struct OpenHandle {
        uint32_t device;
        uint64_t subscription;
    };

    void EnumerateLocked();

    std::mutex mutex_;
    std::unique_ptr<IMixerCards> cards_;
    std::vector<std::unique_ptr<MixerDevice>> devices_;
    bool enumerated_ = false;
    std::string enumerationError_;
    std::map<uint32_t, OpenHandle> handles_;
    uint32_t nextHandle_ = 1;
};

} // namespace krv5mixer
