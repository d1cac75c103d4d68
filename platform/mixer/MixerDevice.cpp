/*
 * Builds one card's mixer device from its topology filter and answers the mixer interface's line,
 * control and value queries from the resulting layout. Node controls (volume, mute, selector) are
 * read and written through property requests, with reads of all channels sent as one batch.
 * Controls that IsKept reports instead live in kept_, guarded by keptMutex_ and kept in step with
 * the software mixer's store by generation numbers. A write to a node is read back and refused
 * when the node did not keep it. Node changes from the filter and stored changes from the software
 * mixer both end in Notify.
 */
#include "platform/mixer/MixerDevice.h"

#include "platform/mixer/NodeRequests.h"

#include <algorithm>

namespace krv5mixer {

namespace {

// No registered manufacturer or product: the values the system gives such devices.
constexpr uint16_t kUnmappedId = 0xFFFF;
constexpr uint32_t kDriverVersion = 0x0100;

// Every failing NTSTATUS becomes the same Error, so the specific status is lost to the caller.
MixerResult FromStatus(int32_t status)
{
    return Succeeded(status) ? MixerResult::Ok : MixerResult::Error;
}

// One value is always accepted, even for a stereo control; otherwise the count must match, so a
// stereo volume takes 1 or 2 and a mute (one channel) takes only 1.
bool ChannelsFit(const ControlInfo& info, uint32_t channels)
{
    return channels == 1 || channels == info.channels;
}

// What a set of a volume or mute means for each of the control's channels: one
// value for all, or one each; a mute is on or off.
std::vector<uint32_t> PerChannel(const LayoutControl& control, uint32_t channels, const std::vector<uint32_t>& values)
{
    // One entry for each value the control holds, so the result can be compared directly with a
    // read of all its channels.
    std::vector<uint32_t> expanded;
    for (size_t i = 0; i < control.info.ValueCount(); ++i) {
        // With one value given, it is repeated: a stereo volume set with {40000} becomes {40000,
        // 40000}, and a mute set with {5} becomes {1}. Otherwise values must hold at least
        // ValueCount entries.
        const uint32_t value = values[channels == 1 ? 0 : i];
        expanded.push_back(control.role == ControlRole::Mute ? (value != 0 ? 1 : 0) : value);
    }
    return expanded;
}

} // namespace

const char* DescribeResult(MixerResult result)
{
    switch (result) {
    case MixerResult::Ok: return "success";
    case MixerResult::Error: return "the card refused the request";
    case MixerResult::BadDeviceId: return "no such mixer device";
    case MixerResult::InvalidHandle: return "the mixer handle is not open";
    case MixerResult::NoDriver: return "no card host answers";
    case MixerResult::NoMemory: return "out of memory";
    case MixerResult::NotSupported: return "the card does not keep this value";
    case MixerResult::InvalidFlag: return "unsupported flags";
    case MixerResult::InvalidParameter: return "invalid parameter";
    case MixerResult::InvalidLine: return "no such line";
    case MixerResult::InvalidControl: return "no such control";
    case MixerResult::InvalidValue: return "value out of range";
    }
    // Reached only for a value outside the enumerators listed above.
    return "unknown result";
}

// The order of steps matters: the layout needs the description and the 3D switch, the kept
// defaults need the layout, LoadKept needs the software mixer, and listening starts last so that
// no change arrives before the device is complete.
std::unique_ptr<MixerDevice> MixerDevice::Create(std::unique_ptr<IMixerFilter> filter, std::string* error)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<MixerDevice> device(new MixerDevice());
    FilterDescription description;
    // Whichever step fails has already written its reason into error.
    if (!filter->Describe(&description, error) || !filter->ReadThreeDSound(&device->threeDSound_, error) ||
        !BuildMixerLayout(description, device->threeDSound_, *filter, &device->layout_, error)) {
        return nullptr;
    }
    // The destination count comes from the layout just built; the other caps are fixed values.
    device->caps_ = {kUnmappedId, kUnmappedId, kDriverVersion, kDeviceName,
                     static_cast<uint32_t>(device->layout_.destinations.size())};
    for (const LayoutControl& control : device->layout_.controls) {
        if (control.IsKept()) {
            // Kept volumes start at full level and mutes at 0; LoadKept then replaces these with
            // whatever the software mixer has stored.
            const uint32_t initial = control.role == ControlRole::Volume ? kLevelMaximum : 0;
            device->kept_[control.info.controlId].values.assign(control.info.ValueCount(), initial);
        }
    }
    device->softwareMixer_ = filter->OpenSoftwareMixer(error);
    if (!device->softwareMixer_ || !device->LoadKept(error)) {
        return nullptr;
    }
    // The sink captures a raw pointer; it stays valid because the filter that calls the sink is
    // owned by the device and is released in the destructor before any other member.
    MixerDevice* self = device.get();
    if (!filter->Listen([self](uint32_t node) { self->OnNodeChange(node); }, error)) {
        return nullptr;
    }
    // The filter moves into the device only now, since every step above still uses it through the
    // parameter.
    device->filter_ = std::move(filter);
    return device;
}

MixerDevice::~MixerDevice()
{
    // Both sources of callbacks are released explicitly, software mixer first and then filter,
    // while the maps and mutexes their callbacks reach are still alive.
    softwareMixer_.reset();
    filter_.reset();
}

// Starts from what the system's software mixer holds, then follows its changes.
bool MixerDevice::LoadKept(std::string* error)
{
    std::vector<KeptValue> stored;
    if (!softwareMixer_->Load(&stored, error)) {
        return false;
    }
    // The return value is ignored: no subscriber exists yet, so there is no one to notify.
    for (const KeptValue& value : stored) {
        ApplyKept(value);
    }
    // Changes stored after this point go through OnKeptChange, which also notifies subscribers.
    return softwareMixer_->Listen([this](const KeptValue& value) { OnKeptChange(value); }, error);
}

MixerResult MixerDevice::Destination(uint32_t destination, LineInfo* line) const
{
    if (destination >= layout_.destinations.size()) {
        // Destinations are numbered by index, so any index at or past the count is unknown.
        return MixerResult::InvalidLine;
    }
    *line = layout_.destinations[destination];
    return MixerResult::Ok;
}

MixerResult MixerDevice::Source(uint32_t destination, uint32_t source, LineInfo* line) const
{
    // A bad destination index is reported as a bad line, the same as a bad source index.
    if (destination >= layout_.sources.size() || source >= layout_.sources[destination].size()) {
        return MixerResult::InvalidLine;
    }
    *line = layout_.sources[destination][source];
    return MixerResult::Ok;
}

MixerResult MixerDevice::LineById(uint32_t lineId, LineInfo* line) const
{
    // The low 16 bits carry the destination and the high 16 bits the source index plus one, with 0
    // meaning the destination itself. For example, 0x00030001 is source 2 of destination 1, and
    // 0x00000001 is destination 1.
    const uint32_t destination = lineId & 0xFFFF;
    const uint32_t sourcePlusOne = lineId >> 16;
    if (sourcePlusOne == 0) {
        return Destination(destination, line);
    }
    return Source(destination, sourcePlusOne - 1, line);
}

MixerResult MixerDevice::LineByComponentType(uint32_t componentType, LineInfo* line) const
{
    // Destinations are searched first, then each destination's sources in order, and the first
    // match wins.
    for (const LineInfo& destination : layout_.destinations) {
        if (destination.componentType == componentType) {
            *line = destination;
            return MixerResult::Ok;
        }
    }
    for (const auto& sources : layout_.sources) {
        for (const LineInfo& source : sources) {
            if (source.componentType == componentType) {
                *line = source;
                return MixerResult::Ok;
            }
        }
    }
    return MixerResult::InvalidLine;
}

const LayoutControl* MixerDevice::Find(uint32_t controlId) const
{
    // Control ids are indices into layout_.controls, because the layout assigns each control its
    // position there as its id.
    return controlId < layout_.controls.size() ? &layout_.controls[controlId] : nullptr;
}

MixerResult MixerDevice::Control(uint32_t controlId, ControlInfo* control) const
{
    const LayoutControl* found = Find(controlId);
    if (!found) {
        return MixerResult::InvalidControl;
    }
    *control = found->info;
    return MixerResult::Ok;
}

MixerResult MixerDevice::LineControls(uint32_t lineId, std::vector<ControlInfo>* controls) const
{
    LineInfo line;
    const MixerResult result = LineById(lineId, &line);
    if (result != MixerResult::Ok) {
        return result;
    }
    // The output is cleared only once the line is known, so on failure the caller's vector is left
    // untouched.
    controls->clear();
    for (uint32_t id : line.controls) {
        controls->push_back(layout_.controls[id].info);
    }
    return MixerResult::Ok;
}

MixerResult MixerDevice::LineControlByType(uint32_t lineId, uint32_t type, ControlInfo* control) const
{
    std::vector<ControlInfo> controls;
    const MixerResult result = LineControls(lineId, &controls);
    if (result != MixerResult::Ok) {
        return result;
    }
    // When a line has two controls of one type, the first in the line's order is returned.
    for (const ControlInfo& info : controls) {
        if (info.type == type) {
            *control = info;
            return MixerResult::Ok;
        }
    }
    return MixerResult::InvalidControl;
}

MixerResult MixerDevice::GetValues(uint32_t controlId, uint32_t channels, std::vector<uint32_t>* values)
{
    const LayoutControl* control = Find(controlId);
    if (!control) {
        return MixerResult::InvalidControl;
    }
    if (!ChannelsFit(control->info, channels)) {
        return MixerResult::InvalidParameter;
    }
    // Kept values are served from this process's copy, not the filter. The lock is needed because
    // OnKeptChange may rewrite the copy from another thread.
    if (control->IsKept()) {
        std::lock_guard<std::mutex> lock(keptMutex_);
        const std::vector<uint32_t>& kept = kept_[controlId].values;
        // With channels 1, only the first channel's value is returned. Every kept control has an
        // entry, created in Create, so the vector is long enough.
        values->assign(kept.begin(), kept.begin() + channels);
        return MixerResult::Ok;
    }
    return GetNodeValues(*control, channels, values);
}

MixerResult MixerDevice::GetNodeValues(const LayoutControl& control, uint32_t channels,
                                       std::vector<uint32_t>* values)
{
    values->clear();
    // A selector reads as one boolean per item, set where the item's input is the node's current
    // source. The booleans are built even when the read fails, and the status decides the result.
    if (control.role == ControlRole::Mux) {
        uint32_t input = 0;
        const int32_t status = GetMuxSource(*filter_, control.node, &input);
        for (uint32_t item : control.muxInputs) {
            values->push_back(item == input ? 1 : 0);
        }
        return FromStatus(status);
    }
    const bool volume = control.role == ControlRole::Volume;
    const uint32_t property = volume ? kswire::KSPROPERTY_AUDIO_VOLUMELEVEL : kswire::KSPROPERTY_AUDIO_MUTE;
    // The channels in one batch: a stereo value costs one wait for the filter, not two.
    std::vector<kswire::ChannelProperty> requests;
    // One zeroed answer slot per channel.
    std::vector<int32_t> answers(channels, 0);
    std::vector<PropertyCall> calls;
    // All requests are built before any call takes their addresses, because pushing into requests
    // may reallocate it and would invalidate pointers taken earlier.
    for (uint32_t channel = 0; channel < channels; ++channel) {
        requests.push_back(ChannelValueRequest(property, control.node, static_cast<int32_t>(channel)));
    }
    for (uint32_t channel = 0; channel < channels; ++channel) {
        calls.push_back({&requests[channel], sizeof requests[channel], &answers[channel], kChannelValueBytes, 0});
    }
    // One batched call for all channels.
    filter_->Properties(calls);
    for (uint32_t channel = 0; channel < channels; ++channel) {
        const PropertyCall& call = calls[channel];
        // A call that succeeds but returns fewer bytes than a channel value counts as
        // unsuccessful. The first bad channel ends the read, leaving values partly filled.
        if (!Succeeded(call.status) || call.valueSize < kChannelValueBytes) {
            return FromStatus(Succeeded(call.status) ? kStatusUnsuccessful : call.status);
        }
        const int32_t value = answers[channel];
        // The node's dB value is turned into a 0..65535 level through the node's range; a mute
        // becomes 0 or 1.
        values->push_back(volume ? DbToLevel(value, control.range) : value != 0 ? 1 : 0);
    }
    return MixerResult::Ok;
}

MixerResult MixerDevice::SetValues(uint32_t controlId, uint32_t channels, const std::vector<uint32_t>& values)
{
    const LayoutControl* control = Find(controlId);
    if (!control) {
        return MixerResult::InvalidControl;
    }
    // The expected count is channels times items. A four-item selector set with channels 1 needs 4
    // values; a stereo volume with channels 2 needs 2.
    const uint32_t items = std::max<uint32_t>(control->info.multipleItems, 1);
    if (!ChannelsFit(control->info, channels) || values.size() != size_t(channels) * items) {
        return MixerResult::InvalidParameter;
    }
    // Out-of-range volumes are rejected before anything is written, so a bad set changes nothing.
    if (control->role == ControlRole::Volume &&
        std::any_of(values.begin(), values.end(), [](uint32_t v) { return v > kLevelMaximum; })) {
        return MixerResult::InvalidValue;
    }
    if (control->IsKept()) {
        return SetKept(*control, channels, values);
    }
    MixerResult result = MixerResult::InvalidControl;
    switch (control->role) {
    case ControlRole::Volume:
        result = SetVolume(*control, channels, values);
        break;
    case ControlRole::Mute:
        // A mute has one channel, so only channel 0 and the first value are sent.
        result = FromStatus(SetChannelValue(*filter_, kswire::KSPROPERTY_AUDIO_MUTE, control->node, 0,
                                            values[0] != 0 ? 1 : 0));
        break;
    case ControlRole::Mux:
        // Selector sets return without a read-back.
        return SetMux(*control, values);
    }
    // Read back so that a value the node did not keep is reported rather than believed.
    return result == MixerResult::Ok ? VerifyNodeValues(*control, channels, values) : result;
}

// A node that takes a value without keeping it (one whose converter is not there,
// or not selected) would leave the caller believing in a change that never
// happened: such a set is refused.
MixerResult MixerDevice::VerifyNodeValues(const LayoutControl& control, uint32_t channels,
                                          const std::vector<uint32_t>& values)
{
    std::vector<uint32_t> now;
    // All of the control's channels are read, whatever count the caller used. For example, a
    // stereo set of {30000} must read back as {30000, 30000}. A failed read also gives
    // NotSupported.
    const MixerResult result = GetNodeValues(control, control.info.channels, &now);
    return result == MixerResult::Ok && now == PerChannel(control, channels, values) ? MixerResult::Ok
                                                                                      : MixerResult::NotSupported;
}

MixerResult MixerDevice::SetVolume(const LayoutControl& control, uint32_t channels,
                                   const std::vector<uint32_t>& values)
{
    const uint32_t property = kswire::KSPROPERTY_AUDIO_VOLUMELEVEL;
    // A side that already reads as the level asked for is left alone: its node may
    // hold a dB value between two levels (the card's defaults do), and setting it
    // would announce a change that no program can see.
    std::vector<uint32_t> now;
    // Without a current reading, every channel is written.
    if (GetNodeValues(control, control.info.channels, &now) != MixerResult::Ok) {
        now.clear();
    }
    // The filter's master channel addresses only the left side: each side is its
    // own request, and one value given for a stereo control goes to both.
    for (uint32_t channel = 0; channel < control.info.channels; ++channel) {
        // Channel 1 falls back to the single value when only one was given.
        const uint32_t value = values[channels == 1 ? 0 : channel];
        if (channel < now.size() && now[channel] == value) {
            continue;
        }
        // The level is turned back into the node's dB units through its range.
        const int32_t status = SetChannelValue(*filter_, property, control.node, static_cast<int32_t>(channel),
                                               LevelToDb(value, control.range));
        // The first failure stops the loop; channels written before it keep their new value.
        if (!Succeeded(status)) {
            return FromStatus(status);
        }
    }
    return MixerResult::Ok;
}

// Exactly one item is chosen: a selector has no "none" and no "several".
MixerResult MixerDevice::SetMux(const LayoutControl& control, const std::vector<uint32_t>& values)
{
    // For example, {0, 1, 0} selects item 1, while {0, 0, 0} or {1, 1, 0} is refused.
    if (std::count_if(values.begin(), values.end(), [](uint32_t v) { return v != 0; }) != 1) {
        return MixerResult::InvalidValue;
    }
    const auto chosen = std::find_if(values.begin(), values.end(), [](uint32_t v) { return v != 0; });
    // The index is valid because SetValues checked that values has multipleItems entries, and
    // FillMuxItems gave muxInputs one input per item.
    const uint32_t input = control.muxInputs[static_cast<size_t>(chosen - values.begin())];
    return FromStatus(SetMuxSource(*filter_, control.node, input));
}

MixerResult MixerDevice::SetKept(const LayoutControl& control, uint32_t channels,
                                 const std::vector<uint32_t>& values)
{
    // The control's name is the key the store shares between processes. The generation starts at 0
    // and is compared with the kept one only after Store.
    KeptValue wanted{control.info.name, PerChannel(control, channels, values), 0};
    {
        std::lock_guard<std::mutex> lock(keptMutex_);
        KeptState& kept = kept_[control.info.controlId];
        // An unchanged value is neither stored nor announced.
        if (kept.values == wanted.values) {
            return MixerResult::Ok;
        }
        // Storing happens under the lock, so this process's changes reach the store in the order
        // they were made.
        if (!softwareMixer_->Store(&wanted)) {
            return MixerResult::Error;
        }
        // A newer value may already have arrived through OnKeptChange; this store is adopted only
        // if it is newer than what is held.
        if (wanted.generation > kept.generation) {
            kept = {wanted.values, wanted.generation};
        }
    }
    // Called after the lock is released, so subscriber callbacks never run while keptMutex_ is
    // held.
    Notify(control.info.controlId);
    return MixerResult::Ok;
}

bool MixerDevice::ApplyKept(const KeptValue& value)
{
    for (const LayoutControl& control : layout_.controls) {
        // A stored value matches a kept control by name and value count, and only the first such
        // control takes it.
        if (!control.IsKept() || control.info.name != value.name ||
            value.values.size() != control.info.ValueCount()) {
            continue;
        }
        std::lock_guard<std::mutex> lock(keptMutex_);
        KeptState& kept = kept_[control.info.controlId];
        // For example, with generation 5 held, an incoming 5 or 4 is ignored.
        if (value.generation <= kept.generation) {
            return false;  // this device already holds it, or something newer
        }
        // Measured before the overwrite. The generation advances even when the values are equal,
        // and then false is returned so no notification follows.
        const bool changed = kept.values != value.values;
        kept = {value.values, value.generation};
        return changed;
    }
    return false;
}

void MixerDevice::OnKeptChange(const KeptValue& value)
{
    if (!ApplyKept(value)) {
        return;
    }
    // Every kept control of that name is announced, not only the one ApplyKept updated.
    for (const LayoutControl& control : layout_.controls) {
        if (control.IsKept() && control.info.name == value.name) {
            Notify(control.info.controlId);
        }
    }
}

MixerResult MixerDevice::GetListTexts(uint32_t controlId, std::vector<ListText>* texts) const
{
    const LayoutControl* control = Find(controlId);
    if (!control) {
        return MixerResult::InvalidControl;
    }
    // Only selectors have item texts; other existing controls are a parameter error, not an
    // unknown control.
    if (control->role != ControlRole::Mux) {
        return MixerResult::InvalidParameter;
    }
    *texts = control->texts;
    return MixerResult::Ok;
}

uint64_t MixerDevice::Subscribe(ControlChangeCallback callback)
{
    std::lock_guard<std::mutex> lock(subscribersMutex_);
    // Ids start at 1 and only increase, so a removed id is not handed out again.
    const uint64_t id = nextSubscription_++;
    // Held by shared pointer so that Notify can keep a callback alive while calling it, even if it
    // is unsubscribed meanwhile.
    subscribers_[id] = std::make_shared<const ControlChangeCallback>(std::move(callback));
    return id;
}

void MixerDevice::Unsubscribe(uint64_t subscription)
{
    std::lock_guard<std::mutex> lock(subscribersMutex_);
    // An unknown id is a no-op. A callback already copied by a running Notify may still run once
    // more.
    subscribers_.erase(subscription);
}

void MixerDevice::OnNodeChange(uint32_t node)
{
    // Every control bound to the node is announced. Kept controls are not tied to a filter node.
    for (const LayoutControl& control : layout_.controls) {
        if (control.node == node) {
            Notify(control.info.controlId);
        }
    }
}

void MixerDevice::Notify(uint32_t controlId)
{
    // The callbacks are copied under the lock and called outside it, so a slow callback does not
    // hold up Subscribe or Unsubscribe.
    std::vector<std::shared_ptr<const ControlChangeCallback>> callbacks;
    {
        std::lock_guard<std::mutex> lock(subscribersMutex_);
        for (const auto& [id, callback] : subscribers_) {
            callbacks.push_back(callback);
        }
    }
    for (const auto& callback : callbacks) {
        (*callback)(controlId);
    }
}

} // namespace krv5mixer
