// ISubdevice: what the port class system asks of a registered port besides its
// public interfaces (property requests, description, events, pin instances, and
// dropping its miniport when the device lets go of its subdevices).
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/host/PortClsKs.h"

namespace portcls::detail {

// Private to this runtime; not a platform identifier.
DEFINE_GUID(IID_ISubdevice, 0x6A1C3F52, 0x2E0B, 0x4D8A, 0x9C, 0x41, 0x7B, 0x15, 0xD2, 0x88, 0x03, 0x6E);

// The port's kind, for what only one kind of filter offers.
enum class PortKind { Topology, WaveCyclic };

DECLARE_INTERFACE_(ISubdevice, IUnknown)
{
    STDMETHOD_(NTSTATUS, PropertyRequest)(THIS_ const void* request, ULONG requestSize, void* value,
                                          ULONG* valueSize) PURE;
    STDMETHOD_(bool, Describe)(THIS_ FilterTopology * topology) PURE;
    // 0 when the port generates no events.
    STDMETHOD_(ULONG, Subscribe)(THIS_ PortEventCallback callback) PURE;
    STDMETHOD_(void, Unsubscribe)(THIS_ ULONG subscription) PURE;
    // Breaks the port-miniport reference cycle: the port releases its miniport.
    STDMETHOD_(void, ReleaseChildren)(THIS) PURE;
    // The bound miniport, referenced for the caller, and its description (valid
    // while that reference is held); null before Init and after ReleaseChildren.
    STDMETHOD_(PMINIPORT, ReferenceMiniport)(THIS_ const PCFILTER_DESCRIPTOR** description) PURE;
    STDMETHOD_(PortKind, Kind)(THIS) PURE;
    // Counts an instance of the pin against its limit over all the port's filters;
    // false when the limit is reached.
    STDMETHOD_(bool, AcquirePinInstance)(THIS_ ULONG pinId, ULONG maximum) PURE;
    STDMETHOD_(void, ReleasePinInstance)(THIS_ ULONG pinId) PURE;
};

}  // namespace portcls::detail
