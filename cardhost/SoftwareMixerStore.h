// The software mixer's values of every card, kept by the card host for all the
// processes that open a card's mixer (platform/mixer/SoftwareMixerProtocol.h), and
// persisted in the card host's registry under a key of its own, so that they
// outlive the card host as the driver's settings do.
#pragma once

#include "cardhost/DeviceBackend.h"
#include "platform/mixer/SoftwareMixerProtocol.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cardhost {

class SoftwareMixerStore {
public:
    // Loads what the registry holds.
    SoftwareMixerStore();

    static bool IsDevicePath(const std::string& path);
    // Handles of the store never collide with the kernel's (file object pointers).
    bool Owns(DeviceBackend::Handle handle);
    DeviceBackend::Handle Open();
    // Completes the handle's waiting request cancelled, then forgets the handle.
    void Close(DeviceBackend::Handle handle);
    void Cancel(DeviceBackend::Handle handle);
    void Control(DeviceBackend::Handle handle, const IoRequest& request, IoDone done);

    // "\Registry\Machine\Software\Vantrel\krv5-card\SoftwareMixer\Card<N>".
    static std::u16string CardKey(uint32_t card);

private:
    struct Entry {
        std::vector<uint32_t> values;
        uint64_t generation = 0;
    };
    struct Waiter {
        DeviceBackend::Handle handle;
        krv5mixer::SoftwareMixerWait wait;
        IoDone done;
    };
    using Key = std::pair<uint32_t, std::string>;  // card, control name

    void Set(const IoRequest& request, const IoDone& done);
    void Changes(DeviceBackend::Handle handle, const IoRequest& request, IoDone done);
    // The card's entries newer than `since`. Called with mutex_ held.
    krv5mixer::SoftwareMixerChanges Collect(uint32_t card, uint64_t since) const;
    void Load();
    static void Persist(uint32_t card, const std::string& name, const std::vector<uint32_t>& values);

    std::mutex mutex_;
    std::map<Key, Entry> entries_;
    uint64_t generation_ = 0;
    std::set<DeviceBackend::Handle> handles_;
    DeviceBackend::Handle nextHandle_ = 1;
    std::vector<Waiter> waiters_;
};

} // namespace cardhost
