// A mixer interface of scripted devices for the model's tests, with a window that
// records its timer and a message sink that records what would have been shown.
#pragma once

#include "mixer/model/MixerInterface.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace krv5model::test {

// Scripted control; its id is what values, read and write counts and the model's lookups go by.
struct FakeControl {
    uint32_t id = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    // Number of list items, reported as cMultipleItems.
    uint32_t items = 0;
    std::string name;
    // The list texts' item names; "Item N" where none is given.
    std::vector<std::string> itemNames = {};
};

struct FakeLine {
    uint32_t id = 0;
    std::string shortName;
    std::string name;
    // Two channels unless a test sets another count.
    uint32_t channels = 2;
    std::vector<FakeControl> controls;
    uint32_t componentType = 0; // MIXERLINE_COMPONENTTYPE_*
};

// A destination is itself a line, with its own controls, and it holds its source lines.
struct FakeDestination : FakeLine {
    std::vector<FakeLine> sources;
};

struct FakeDevice {
    // Every scripted device has this name unless a test sets another.
    std::string name = "Vantrel Wave";
    uint16_t mid = 1;
    uint16_t pid = 104;
    uint32_t version = 1280;
    std::vector<FakeDestination> destinations;
};

class FakeMixerInterface final : public IMixerInterface {
public:
    // The devices are fixed at construction, and device indices follow their order.
    explicit FakeMixerInterface(std::vector<FakeDevice> devices) : devices_(std::move(devices)) {}

    uint32_t GetNumDevs() override { return static_cast<uint32_t>(devices_.size()); }
    uint32_t GetDevCaps(uint32_t device, MIXERCAPSA* caps) override;
    uint32_t Open(uint32_t device, uintptr_t window, MixerHandle* handle) override;
    uint32_t Close(MixerHandle handle) override;
    uint32_t GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query) override;
    uint32_t GetLineControls(MixerHandle handle, MIXERLINECONTROLSA* controls, uint32_t query) override;
    uint32_t GetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override;
    uint32_t SetControlDetails(MixerHandle handle, MIXERCONTROLDETAILS* details, uint32_t query) override;

    // The device's values of a control (what a write left, or what a test put there).
    std::vector<uint32_t>& Values(uint32_t controlId) { return values_[controlId]; }
    // Gives 0 for a control never read or written.
    int Writes(uint32_t controlId) const;
    int Reads(uint32_t controlId) const;

    // Switches and records that the tests set and inspect directly; openedDevice stays -1 until an
    // Open succeeds.
    bool refuseOpen = false;
    bool refuseWrites = false;
    int openedDevice = -1;
    uintptr_t openedWindow = 0;
    int closes = 0;

private:
    const FakeLine* FindLine(uint32_t lineId) const;
    const FakeControl* FindControl(uint32_t controlId) const;

    std::vector<FakeDevice> devices_;
    // Keyed by control ID alone, whatever the device.
    std::map<uint32_t, std::vector<uint32_t>> values_;
    std::map<uint32_t, int> writes_;
    std::map<uint32_t, int> reads_;
};

class FakeWindow final : public INotificationWindow {
public:
    bool Create(INotificationTarget* target) override;
    bool Exists() const override { return target_ != nullptr; }
    // A fixed nonzero handle, so a test can check that it reached the mixer's Open.
    uintptr_t Handle() const override { return 0x5151; }
    bool StartTimer(uint32_t id, uint32_t milliseconds) override;
    void StopTimer(uint32_t id) override;

    INotificationTarget* Target() const { return target_; }

    bool refuseCreate = false;
    // 0 means no timer is running.
    uint32_t timerId = 0;
    uint32_t timerPeriod = 0;
    int timerStarts = 0;

private:
    INotificationTarget* target_ = nullptr;
};

class RecordedMessages final : public IMessageSink {
public:
    // Appends to a vector the test owns, so the vector must outlive the sink.
    explicit RecordedMessages(std::vector<std::pair<std::string, MessageIcon>>* shown) : shown_(shown) {}
    void Show(const std::string& text, MessageIcon icon) override { shown_->emplace_back(text, icon); }

private:
    std::vector<std::pair<std::string, MessageIcon>>* shown_;
};

} // namespace krv5model::test
