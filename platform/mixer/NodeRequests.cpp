/*
 * Builds kernel-streaming property requests for nodes of an audio topology filter and sends them
 * through IMixerFilter::Property. Every request starts as a node property with the topology flag.
 * Per-channel requests wrap that node property and add a signed channel index. Small helpers read
 * and write a single 32-bit value, which covers volume, mute and selector source. The volume range
 * is read with a basic-support query, and its fixed-layout answer is checked before it is trusted.
 */
#include "platform/mixer/NodeRequests.h"

#include <cstring>

namespace krv5mixer {

namespace {

constexpr uint32_t kMembersRanges = 1;         // KSPROPERTY_MEMBER_RANGES
constexpr uint32_t kMembersSteppedRanges = 2;  // KSPROPERTY_MEMBER_STEPPEDRANGES

// The topology flag, added to the GET, SET or BASICSUPPORT verb, makes nodeId address a node
// inside the filter rather than the filter as a whole.
kswire::NodeProperty NodeRequest(uint32_t propertyId, uint32_t verb, uint32_t node)
{
    kswire::NodeProperty request{};
    request.property.set = kswire::KSPROPSETID_Audio;
    request.property.id = propertyId;
    request.property.flags = verb | kswire::KSPROPERTY_TYPE_TOPOLOGY;
    request.nodeId = node;
    return request;
}

kswire::ChannelProperty ChannelRequest(uint32_t propertyId, uint32_t verb, uint32_t node, int32_t channel)
{
    kswire::ChannelProperty request{};
    request.node = NodeRequest(propertyId, verb, node);
    request.channel = channel;
    return request;
}

// The size is in/out. A success that returns fewer than four bytes becomes unsuccessful. On any
// other outcome, value receives whatever answer holds, which starts at 0, together with the
// filter's status.
template <class Request>
int32_t GetLong(IMixerFilter& filter, const Request& request, int32_t* value)
{
    int32_t answer = 0;
    uint32_t size = sizeof(answer);
    const int32_t status = filter.Property(&request, sizeof(request), &answer, &size);
    if (Succeeded(status) && size < sizeof(answer)) {
        return kStatusUnsuccessful;  // a GET that produced no value
    }
    *value = answer;
    return status;
}

// The value itself is the data buffer. The size the filter reports back is not checked.
template <class Request>
int32_t SetLong(IMixerFilter& filter, const Request& request, int32_t value)
{
    uint32_t size = sizeof(value);
    return filter.Property(&request, sizeof(request), &value, &size);
}

} // namespace

kswire::ChannelProperty ChannelValueRequest(uint32_t propertyId, uint32_t node, int32_t channel)
{
    return ChannelRequest(propertyId, kswire::KSPROPERTY_TYPE_GET, node, channel);
}

// A basic-support query on the volume level of channel 0 returns the node's range rather than its
// current value.
kswire::ChannelProperty VolumeRangeRequest(uint32_t node)
{
    return ChannelRequest(kswire::KSPROPERTY_AUDIO_VOLUMELEVEL, kswire::KSPROPERTY_TYPE_BASICSUPPORT, node, 0);
}

int32_t GetChannelValue(IMixerFilter& filter, uint32_t propertyId, uint32_t node, int32_t channel,
                        int32_t* value)
{
    return GetLong(filter, ChannelValueRequest(propertyId, node, channel), value);
}

int32_t SetChannelValue(IMixerFilter& filter, uint32_t propertyId, uint32_t node, int32_t channel,
                        int32_t value)
{
    return SetLong(filter, ChannelRequest(propertyId, kswire::KSPROPERTY_TYPE_SET, node, channel), value);
}

// The selector's current source is read as a signed long and returned as the input pin number.
int32_t GetMuxSource(IMixerFilter& filter, uint32_t node, uint32_t* input)
{
    int32_t value = 0;
    const int32_t status = GetLong(
        filter, NodeRequest(kswire::KSPROPERTY_AUDIO_MUX_SOURCE, kswire::KSPROPERTY_TYPE_GET, node), &value);
    *input = static_cast<uint32_t>(value);
    return status;
}

int32_t SetMuxSource(IMixerFilter& filter, uint32_t node, uint32_t input)
{
    return SetLong(filter, NodeRequest(kswire::KSPROPERTY_AUDIO_MUX_SOURCE, kswire::KSPROPERTY_TYPE_SET, node),
                   static_cast<int32_t>(input));
}

int32_t GetVolumeRange(IMixerFilter& filter, uint32_t node, DbRange* range)
{
    // The answer is laid out as a property description, then a members header, then one stepping
    // long. The static_assert ties this layout to kVolumeRangeBytes.
    struct {
        kswire::PropertyDescription description;
        kswire::MembersHeader members;
        kswire::SteppingLong stepping;
    } answer{};
    static_assert(sizeof(answer) == kVolumeRangeBytes);
    const kswire::ChannelProperty request = VolumeRangeRequest(node);
    uint32_t size = sizeof(answer);
    const int32_t status = filter.Property(&request, sizeof(request), &answer, &size);
    if (!Succeeded(status)) {
        return status;
    }
    // Both plain and stepped ranges are accepted, and any other member kind is rejected.
    const bool ranged = answer.members.membersFlags == kMembersRanges ||
                        answer.members.membersFlags == kMembersSteppedRanges;
    // The answer is rejected if it is truncated, lists no members, or has members smaller than a
    // stepping long, because the fields read below would then be meaningless.
    if (size < sizeof(answer) || answer.description.membersListCount < 1 || !ranged ||
        answer.members.membersCount < 1 || answer.members.membersSize < sizeof(kswire::SteppingLong)) {
        return kStatusUnsuccessful;
    }
    range->minimum = answer.stepping.signedMinimum;
    range->maximum = answer.stepping.signedMaximum;
    // A plain range carries no delta, so its step is 1. For example, membersFlags 1 gives a step
    // of 1 whatever steppingDelta holds.
    range->step = answer.members.membersFlags == kMembersSteppedRanges ? answer.stepping.steppingDelta : 1;
    // The range fields are already written even when IsValid rejects them, so callers must check
    // the status.
    return range->IsValid() ? kStatusSuccess : kStatusUnsuccessful;
}

} // namespace krv5mixer
