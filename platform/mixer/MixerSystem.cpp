/*
 * Keeps the devices of the cards that one process can reach, and the handles opened on them.
 * Everything is guarded by one mutex. The cards are enumerated lazily on the first call that needs
 * them. Each card index is opened into a filter, which is then wrapped in a MixerDevice. A handle
 * records its device index and an optional subscription. Through that subscription the device's
 * control changes reach the caller, tagged with the handle id. The destructor drops the
 * subscriptions before the devices.
 */
#include "platform/mixer/MixerSystem.h"

namespace krv5mixer {

MixerSystem::MixerSystem(std::unique_ptr<IMixerCards> cards) : cards_(std::move(cards)) {}

MixerSystem::~MixerSystem()
{
    // Handles go before their devices, so no callback outlives its subscription.
    for (const auto& [handle, open] : handles_) {
        devices_[open.device]->Unsubscribe(open.subscription);
    }
    handles_.clear();
    devices_.clear();
}

void MixerSystem::EnumerateLocked()
{
    // Enumeration runs again only while no device was found and no handle is open. Once devices
    // exist, the list and its indices stay fixed, so the device index stored in a handle keeps
    // pointing at the same device.
    if (enumerated_ && (!devices_.empty() || !handles_.empty())) {
        return;
    }
    enumerated_ = true;
    // Discards the result of an earlier attempt that found no devices, so a retry starts from an
    // empty list and message.
    devices_.clear();
    enumerationError_.clear();
    size_t count = 0;
    std::string error;
    if (!cards_->Count(&count, &error)) {
        enumerationError_ = error;
        return;
    }
    for (size_t index = 0; index < count; ++index) {
        std::unique_ptr<IMixerFilter> filter = cards_->Open(index, &error);
        // A card whose filter fails to open skips Create, and the error from Open is reported
        // instead.
        std::unique_ptr<MixerDevice> device = filter ? MixerDevice::Create(std::move(filter), &error) : nullptr;
        if (device) {
            devices_.push_back(std::move(device));
        } else {
            // A failed card is left out, so device indices can differ from card indices. The
            // messages accumulate, for example "card 0: ...; card 2: ...".
            enumerationError_ += (enumerationError_.empty() ? "" : "; ") + std::string("card ") +
                                 std::to_string(index) + ": " + error;
        }
    }
    // This is set only for a count of zero. When cards exist but all of them fail, the per-card
    // messages above already explain why.
    if (count == 0 && enumerationError_.empty()) {
        enumerationError_ = "the card host has no card with a topology filter";
    }
}

uint32_t MixerSystem::DeviceCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    EnumerateLocked();
    return static_cast<uint32_t>(devices_.size());
}

std::string MixerSystem::EnumerationError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return enumerationError_;
}

MixerDevice* MixerSystem::Device(uint32_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    EnumerateLocked();
    return index < devices_.size() ? devices_[index].get() : nullptr;
}

MixerResult MixerSystem::Open(uint32_t device, HandleChangeCallback callback, uint32_t* handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    EnumerateLocked();
    if (device >= devices_.size()) {
        return MixerResult::BadDeviceId;
    }
    const uint32_t id = nextHandle_++;
    uint64_t subscription = 0;
    // Without a callback the subscription stays 0, and Close reads 0 as nothing to unsubscribe.
    if (callback) {
        // The lambda captures the handle id, so each device notification carries the handle it was
        // delivered for.
        subscription = devices_[device]->Subscribe(
            [id, callback = std::move(callback)](uint32_t controlId) { callback(id, controlId); });
    }
    handles_[id] = {device, subscription};
    *handle = id;
    return MixerResult::Ok;
}

MixerResult MixerSystem::Close(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
        return MixerResult::InvalidHandle;
    }
    if (it->second.subscription != 0) {
        devices_[it->second.device]->Unsubscribe(it->second.subscription);
    }
    handles_.erase(it);
    return MixerResult::Ok;
}

MixerDevice* MixerSystem::DeviceOfHandle(uint32_t handle, uint32_t* deviceIndex)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
        return nullptr;
    }
    // The device index is optional and is written only when the handle is found.
    if (deviceIndex) {
        *deviceIndex = it->second.device;
    }
    return devices_[it->second.device].get();
}

} // namespace krv5mixer
