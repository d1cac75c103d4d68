// Kernel-streaming property requests as a client builds them, shared by the tests of
// the port class layer and of the driver.
#pragma once

#include "platform/portcls/host/PortClsKs.h"

#include <string_view>

namespace kstest {

// A node request of the audio set on one channel.
inline KSNODEPROPERTY_AUDIO_CHANNEL ChannelRequest(ULONG id, ULONG verb, ULONG node, LONG channel)
{
    KSNODEPROPERTY_AUDIO_CHANNEL request{};
    request.NodeProperty.Property.Set = KSPROPSETID_Audio;
    request.NodeProperty.Property.Id = id;
    request.NodeProperty.Property.Flags = verb | KSPROPERTY_TYPE_TOPOLOGY;
    request.NodeProperty.NodeId = node;
    request.Channel = channel;
    return request;
}

// A node request of the audio set that names no channel.
inline KSNODEPROPERTY NodeRequest(ULONG id, ULONG verb, ULONG node)
{
    KSNODEPROPERTY request{};
    request.Property.Set = KSPROPSETID_Audio;
    request.Property.Id = id;
    request.Property.Flags = verb | KSPROPERTY_TYPE_TOPOLOGY;
    request.NodeId = node;
    return request;
}

// The BASICSUPPORT answer of an item with one stepped range.
struct SteppedRangeSupport {
    KSPROPERTY_DESCRIPTION description;
    KSPROPERTY_MEMBERSHEADER members;
    KSPROPERTY_STEPPING_LONG stepping;
};
static_assert(sizeof(SteppedRangeSupport) == 72);

// Sends a whole request record to a registered subdevice of the device.
template <class Request>
NTSTATUS SendProperty(PDEVICE_OBJECT device, std::u16string_view subdevice, const Request& request, void* value,
                      ULONG* valueSize)
{
    return portcls::SendPropertyRequest(device, subdevice, &request, sizeof(request), value, valueSize);
}

} // namespace kstest
