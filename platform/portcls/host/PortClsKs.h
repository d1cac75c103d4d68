// Kernel-streaming access to what an adapter registered, for tests and the card
// host: property requests to a registered subdevice, its pins, nodes and
// connections, its events, and the interrupt line of the simulated board.
#pragma once

#include "platform/portcls/PortCls.h"

#include <functional>
#include <string_view>
#include <vector>

namespace portcls {

// Dispatches a property request through the filter's automation tables: a node
// request (KSPROPERTY_TYPE_TOPOLOGY, a KSNODEPROPERTY header) through the node's
// table, any other through the filter's. The handler gets the miniport as major
// target, the node (PCFILTER_NODE for the filter), the verb, what follows the
// header as instance and the value buffer.
//   *valueSize: the buffer size in; the bytes produced (or, with
//   STATUS_BUFFER_OVERFLOW / STATUS_BUFFER_TOO_SMALL, needed) out.
// Unknown set or id (or node): STATUS_NOT_FOUND. A verb the item does not serve:
// STATUS_INVALID_DEVICE_REQUEST, except BASICSUPPORT, which the port answers itself
// when the item does not: a KSPROPERTY_DESCRIPTION of the access flags (a buffer of
// 40 bytes or more), the access flags alone (4 to 39 bytes), STATUS_BUFFER_OVERFLOW
// with the size needed (no buffer), STATUS_BUFFER_TOO_SMALL (1 to 3 bytes).
NTSTATUS DispatchPropertyRequest(const PCFILTER_DESCRIPTOR& filter, PUNKNOWN miniport, const void* request,
                                 ULONG requestSize, void* value, ULONG* valueSize, PIRP irp = nullptr);

// The same for the named subdevice of the device (a port whose miniport describes a
// filter); STATUS_OBJECT_NAME_NOT_FOUND when there is none.
NTSTATUS SendPropertyRequest(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, const void* request,
                             ULONG requestSize, void* value, ULONG* valueSize);

struct PinInfo {
    KSPIN_DATAFLOW dataFlow;
    KSPIN_COMMUNICATION communication;
    GUID category; // GUID_NULL when not given
    GUID name;     // GUID_NULL when not given
    ULONG dataRangeCount;
};

struct NodeInfo {
    GUID type;
    GUID name; // GUID_NULL when not given
    bool hasAutomation;
};

// A copy of a filter's description, indexed as the filter's pin and node ids.
struct FilterTopology {
    std::vector<PinInfo> pins;
    std::vector<NodeInfo> nodes;
    std::vector<PCCONNECTION_DESCRIPTOR> connections;
};

// False when the device has no such subdevice or it describes no filter.
bool DescribeSubdevice(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, FilterTopology* topology);

// An event a miniport generated through its port's IPortEvents.
struct PortEvent {
    GUID set; // GUID_NULL when the miniport gave none
    ULONG id;
    bool pinEvent;
    ULONG pinId;
    bool nodeEvent;
    ULONG nodeId;
};
using PortEventCallback = std::function<void(const PortEvent&)>;

// The callback runs on the thread that generates the event, possibly at
// DISPATCH_LEVEL; it must not unsubscribe. Returns a subscription id, 0 when the
// device has no such subdevice or it does not generate events.
ULONG SubscribeEvents(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, PortEventCallback callback);
void UnsubscribeEvents(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, ULONG subscription);

// The board raises its interrupt line: runs the service routines of the interrupt
// sync objects connected to vector, at device level. True when a routine claimed
// the interrupt (returned STATUS_SUCCESS).
bool RaiseInterrupt(ULONG vector);

}  // namespace portcls
