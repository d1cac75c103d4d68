/*
 * Scripted mixer backend for the model's tests. Open records the device and window and hands out
 * kHandleBase plus the device index; after that, line, control and detail queries resolve against
 * that device's FakeDestination tree, so they fail until some Open has succeeded. Control values
 * live in a map keyed by control ID and are created empty on first use, so a value read before any
 * write or test setup gives zeros. Reads and writes are counted per ID for the tests to check.
 * FakeWindow only records its target and the last timer started, and the tests call the target
 * themselves.
 */
#include "mixer/model/tests/FakeMixer.h"

#include "platform/mixer/MixerApiRecords.h"

#include <cstring>

namespace krv5model::test {

namespace {

constexpr uint32_t kOk = 0;
constexpr uint32_t kInvalidHandle = 5;
constexpr uint32_t kError = 1;
constexpr uint32_t kInvalidLine = 1024;
constexpr uint32_t kInvalidControl = 1025;
// Handles are kHandleBase + device, so device 1 gets 101; GetLineInfo accepts only the handle of
// the device opened last.
constexpr uintptr_t kHandleBase = 100;

using krv5mixer::CopyName;

// The caller passes the connection count: a destination's number of sources, or 0 for a source
// line.
void FillLine(const FakeLine& from, uint32_t sources, MIXERLINEA* line)
{
    line->dwLineID = from.id;
    line->cChannels = from.channels;
    line->cConnections = sources;
    line->cControls = static_cast<uint32_t>(from.controls.size());
    line->dwComponentType = from.componentType;
    CopyName(line->szShortName, from.shortName);
    CopyName(line->szName, from.name);
}

} // namespace

uint32_t FakeMixerInterface::GetDevCaps(uint32_t device, MIXERCAPSA* caps)
{
    if (device >= devices_.size()) {
        return 2;
    }
    const FakeDevice& d = devices_[device];
    caps->wMid = d.mid;
    caps->wPid = d.pid;
    caps->vDriverVersion = d.version;
    CopyName(caps->szPname, d.name);
    // The destination count is the size of the scripted list, so a device with no destinations
    // reports 0.
    caps->cDestinations = static_cast<uint32_t>(d.destinations.size());
    return kOk;
}

uint32_t FakeMixerInterface::Open(uint32_t device, uintptr_t window, MixerHandle* handle)
{
    if (refuseOpen) {
        return kError;
    }
    // Any device index is recorded as given; when refuseOpen is set, openedDevice and openedWindow
    // keep their earlier values.
    openedDevice = static_cast<int>(device);
    openedWindow = window;
    *handle = kHandleBase + device;
    return kOk;
}

// Only counts; the opened device stays recorded, so queries after Close still resolve against it.
uint32_t FakeMixerInterface::Close(MixerHandle)
{
    ++closes;
    return kOk;
}

uint32_t FakeMixerInterface::GetLineInfo(MixerHandle handle, MIXERLINEA* line, uint32_t query)
{
    if (openedDevice < 0 || handle != kHandleBase + static_cast<uint32_t>(openedDevice)) {
        return kInvalidHandle;
    }
    const FakeDevice& device = devices_[static_cast<size_t>(openedDevice)];
    if (line->dwDestination >= device.destinations.size()) {
        return kInvalidLine;
    }
    const FakeDestination& destination = device.destinations[line->dwDestination];
    // Any query other than the destination query is handled as a source query, which also needs
    // dwSource to be in range.
    if (query == kGetLineInfoDestination) {
        FillLine(destination, static_cast<uint32_t>(destination.sources.size()), line);
        return kOk;
    }
    if (line->dwSource >= destination.sources.size()) {
        return kInvalidLine;
    }
    FillLine(destination.sources[line->dwSource], 0, line);
    return kOk;
}

// Handle and query are ignored. The line is found by ID in the opened device, and the caller's
// count must equal that line's control count exactly.
uint32_t FakeMixerInterface::GetLineControls(MixerHandle, MIXERLINECONTROLSA* controls, uint32_t)
{
    const FakeLine* line = FindLine(controls->dwLineID);
    if (!line || controls->cControls != line->controls.size()) {
        return kInvalidLine;
    }
    for (size_t i = 0; i < line->controls.size(); ++i) {
        const FakeControl& from = line->controls[i];
        // Records are indexed as an array of MIXERCONTROLA, whatever cbmxctrl says.
        MIXERCONTROLA& control = controls->pamxctrl[i];
        control.dwControlID = from.id;
        control.dwControlType = from.type;
        control.fdwControl = from.flags;
        control.cMultipleItems = from.items;
        CopyName(control.szShortName, from.name);
        CopyName(control.szName, from.name);
        // Every control reports a maximum of 65535, and its short and long names both come from
        // its one name.
        control.Bounds.dwMaximum = 65535;
    }
    return kOk;
}

uint32_t FakeMixerInterface::GetControlDetails(MixerHandle, MIXERCONTROLDETAILS* details, uint32_t query)
{
    const FakeControl* control = FindControl(details->dwControlID);
    if (!control) {
        return kInvalidControl;
    }
    // Example: two channels and three items give six entries; no items gives one entry per
    // channel.
    const uint32_t entries = details->cChannels * (details->cMultipleItems ? details->cMultipleItems : 1);
    if (query == kDetailsListText) {
        auto* texts = static_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(details->paDetails);
        for (uint32_t i = 0; i < entries; ++i) {
            texts[i].dwParam1 = i;
            // Item names repeat per channel: with three items, entry 4 takes item 1. A missing
            // name becomes "Item N".
            const uint32_t item = i % details->cMultipleItems;
            CopyName(texts[i].szName, item < control->itemNames.size() ? control->itemNames[item]
                                                                       : "Item " + std::to_string(item));
        }
        return kOk;
    }
    // Only value reads are counted, not list-text reads; any query other than list text is served
    // as a value read.
    ++reads_[control->id];
    std::vector<uint32_t>& values = values_[control->id];
    // Resizing pads a fresh or shorter store with zeros, or drops extra values, so the copy
    // matches the request.
    values.resize(entries);
    std::memcpy(details->paDetails, values.data(), entries * sizeof(uint32_t));
    return kOk;
}

uint32_t FakeMixerInterface::SetControlDetails(MixerHandle, MIXERCONTROLDETAILS* details, uint32_t)
{
    const FakeControl* control = FindControl(details->dwControlID);
    // A refused write is neither counted nor stored.
    if (!control || refuseWrites) {
        return kInvalidControl;
    }
    ++writes_[control->id];
    const uint32_t entries = details->cChannels * (details->cMultipleItems ? details->cMultipleItems : 1);
    const auto* from = static_cast<const uint32_t*>(details->paDetails);
    // The store is replaced by exactly the written entries.
    values_[control->id].assign(from, from + entries);
    return kOk;
}

int FakeMixerInterface::Writes(uint32_t controlId) const
{
    // Uses find rather than operator[], so asking about an untouched control adds no entry and
    // gives 0.
    const auto found = writes_.find(controlId);
    return found == writes_.end() ? 0 : found->second;
}

int FakeMixerInterface::Reads(uint32_t controlId) const
{
    const auto found = reads_.find(controlId);
    return found == reads_.end() ? 0 : found->second;
}

const FakeLine* FakeMixerInterface::FindLine(uint32_t lineId) const
{
    if (openedDevice < 0) {
        return nullptr;
    }
    // First match by ID, with each destination checked before its sources.
    for (const FakeDestination& destination : devices_[static_cast<size_t>(openedDevice)].destinations) {
        if (destination.id == lineId) {
            return &destination;
        }
        for (const FakeLine& source : destination.sources) {
            if (source.id == lineId) {
                return &source;
            }
        }
    }
    return nullptr;
}

const FakeControl* FakeMixerInterface::FindControl(uint32_t controlId) const
{
    if (openedDevice < 0) {
        return nullptr;
    }
    // A destination's own controls are searched before its sources' controls.
    for (const FakeDestination& destination : devices_[static_cast<size_t>(openedDevice)].destinations) {
        for (const FakeControl& control : destination.controls) {
            if (control.id == controlId) {
                return &control;
            }
        }
        for (const FakeLine& source : destination.sources) {
            for (const FakeControl& control : source.controls) {
                if (control.id == controlId) {
                    return &control;
                }
            }
        }
    }
    return nullptr;
}

bool FakeWindow::Create(INotificationTarget* target)
{
    // On refusal no target is kept, so Exists stays false.
    if (refuseCreate) {
        return false;
    }
    target_ = target;
    return true;
}

bool FakeWindow::StartTimer(uint32_t id, uint32_t milliseconds)
{
    // Only the last timer is remembered; every start is counted, even one that repeats the same
    // ID.
    timerId = id;
    timerPeriod = milliseconds;
    ++timerStarts;
    return true;
}

void FakeWindow::StopTimer(uint32_t id)
{
    // A stop for another ID leaves the recorded timer in place; the period is kept either way.
    if (id == timerId) {
        timerId = 0;
    }
}

} // namespace krv5model::test
