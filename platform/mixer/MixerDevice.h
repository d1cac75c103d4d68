// One card's mixer device: the lines and controls its topology filter makes, the
// values read from and written to the filter's nodes (or, for the lines the
// software mixer owns, stored where every process sees them), and change
// notifications to every subscriber, whatever made the change.
#pragma once

#include "platform/mixer/MixerFilter.h"
#include "platform/mixer/MixerLayout.h"
#include "platform/mixer/MixerTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krv5mixer {

// Called with the id of a control whose value changed, on the thread that learned
// of it; must not block or call back into the device.
using ControlChangeCallback = std::function<void(uint32_t controlId)>;

class MixerDevice {
public:
    // Describes the filter, reads the card's 3D-sound switch, builds the lines and
    // starts listening for node changes. Null with a reason on failure.
    static std::unique_ptr<MixerDevice> Create(std::unique_ptr<IMixerFilter> filter, std::string* error);
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    const MixerCaps& Caps() const { return caps_; }
    bool ThreeDSound() const { return threeDSound_; }

    MixerResult Destination(uint32_t destination, LineInfo* line) const;
    MixerResult Source(uint32_t destination, uint32_t source, LineInfo* line) const;
    MixerResult LineById(uint32_t lineId, LineInfo* line) const;
    // The first destination, else source line, of that component type.
    MixerResult LineByComponentType(uint32_t componentType, LineInfo* line) const;

    MixerResult Control(uint32_t controlId, ControlInfo* control) const;
    MixerResult LineControls(uint32_t lineId, std::vector<ControlInfo>* controls) const;
    MixerResult LineControlByType(uint32_t lineId, uint32_t type, ControlInfo* control) const;

    // Values as the mixer interface carries them: `channels` is 1 (one value for
    // all channels) or the control's channel count; a selector has one boolean per
    // item. Volumes are levels 0..65535, mutes 0 or 1.
    MixerResult GetValues(uint32_t controlId, uint32_t channels, std::vector<uint32_t>* values);
    MixerResult SetValues(uint32_t controlId, uint32_t channels, const std::vector<uint32_t>& values);
    MixerResult GetListTexts(uint32_t controlId, std::vector<ListText>* texts) const;

    uint64_t Subscribe(ControlChangeCallback callback);
    void Unsubscribe(uint64_t subscription);

private:
    MixerDevice() = default;
    const LayoutControl* Find(uint32_t controlId) const;
    MixerResult GetNodeValues(const LayoutControl& control, uint32_t channels, std::vector<uint32_t>* values);
    MixerResult SetVolume(const LayoutControl& control, uint32_t channels, const std::vector<uint32_t>& values);
    MixerResult VerifyNodeValues(const LayoutControl& control, uint32_t channels,
                                 const std::vector<uint32_t>& values);
    MixerResult SetMux(const LayoutControl& control, const std::vector<uint32_t>& values);
    MixerResult SetKept(const LayoutControl& control, uint32_t channels, const std::vector<uint32_t>& values);
    bool LoadKept(std::string* error);
    // Takes a value stored by any process; true when it changed this device's copy.
    bool ApplyKept(const KeptValue& value);
    void OnKeptChange(const KeptValue& value);
    void OnNodeChange(uint32_t node);
    void Notify(uint32_t controlId);

    MixerCaps caps_;
    MixerLayout layout_;
    bool threeDSound_ = false;

    struct KeptState {
        std::vector<uint32_t> values;
        uint64_t generation = 0;  // of the stored change these values come from
    };
    // Held while a value is stored, so that this process's changes are stored in order.
    std::mutex keptMutex_;
    std::map<uint32_t, KeptState> kept_;  // by control id

    std::mutex subscribersMutex_;
    std::map<uint64_t, std::shared_ptr<const ControlChangeCallback>> subscribers_;
    uint64_t nextSubscription_ = 1;

    // Last, so that they go first: no change arrives at a half-destroyed device.
    std::unique_ptr<IMixerFilter> filter_;
    std::unique_ptr<ISoftwareMixer> softwareMixer_;
};

} // namespace krv5mixer
