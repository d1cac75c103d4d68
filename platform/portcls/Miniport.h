// The interfaces between ports and miniports: what a miniport implements
// (IMiniport, IMiniportTopology, IMiniportWaveCyclic and its streams, IServiceSink)
// and what the port class system offers it (IPortEvents, service groups and
// interrupt synchronisation). Included by PortCls.h.
#pragma once

#include "platform/portcls/PcDescriptors.h"
#include "platform/portcls/PortCls.h"

DEFINE_GUID(IID_IMiniport, 0xB4C90A24, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(IID_IMiniportWaveCyclic, 0xB4C90A27, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(IID_IMiniportWaveCyclicStream, 0xB4C90A28, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5,
            0x44);
DEFINE_GUID(IID_IMiniportTopology, 0xB4C90A31, 0x5791, 0x11D0, 0x86, 0xF9, 0x00, 0xA0, 0xC9, 0x11, 0xB5, 0x44);
DEFINE_GUID(IID_IPortEvents, 0xA80F29C4, 0x5498, 0x11D2, 0x95, 0xD9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3);
DEFINE_GUID(IID_IInterruptSync, 0x22C6AC63, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
DEFINE_GUID(IID_IServiceSink, 0x22C6AC64, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);
DEFINE_GUID(IID_IPowerNotify, 0x3DD648B8, 0x969F, 0x11D1, 0x95, 0xA9, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3);
DEFINE_GUID(IID_IServiceGroup, 0x22C6AC65, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);

// ---- Service sinks and groups ----------------------------------------------------------
DECLARE_INTERFACE_(IServiceSink, IUnknown)
{
    // Called at DISPATCH_LEVEL when the sink's group is serviced.
    STDMETHOD_(void, RequestService)(THIS) PURE;
};
typedef IServiceSink* PSERVICESINK;

// RequestService on the group queues a DPC that calls RequestService on every
// member, in the order they were added. Members are referenced while in the group.
// The platform's delayed-service methods are not offered.
DECLARE_INTERFACE_(IServiceGroup, IServiceSink)
{
    STDMETHOD_(NTSTATUS, AddMember)(THIS_ PSERVICESINK serviceSink) PURE;
    STDMETHOD_(void, RemoveMember)(THIS_ PSERVICESINK serviceSink) PURE;
};
typedef IServiceGroup* PSERVICEGROUP;

NTSTATUS PcNewServiceGroup(PSERVICEGROUP* outServiceGroup, PUNKNOWN outerUnknown);

// ---- Interrupt synchronisation -----------------------------------------------------------
struct IInterruptSync;
typedef IInterruptSync* PINTERRUPTSYNC;

typedef NTSTATUS (*PINTERRUPTSYNCROUTINE)(PINTERRUPTSYNC interruptSync, PVOID dynamicContext);

typedef enum {
    InterruptSyncModeNormal = 1, // routines in order until one returns STATUS_SUCCESS
    InterruptSyncModeAll,        // every routine once
    InterruptSyncModeRepeat,     // whole passes until no routine returns STATUS_SUCCESS
} INTERRUPTSYNCMODE;

// Service routines run at device level under the object's spin lock when the
// interrupt of its resource fires; CallSynchronizedRoutine runs a routine under the
// same lock at the same level. The platform's GetKInterrupt is not offered (this
// platform has no interrupt objects).
DECLARE_INTERFACE_(IInterruptSync, IUnknown)
{
    // Returns the routine's status.
    STDMETHOD_(NTSTATUS, CallSynchronizedRoutine)(THIS_ PINTERRUPTSYNCROUTINE routine, PVOID dynamicContext) PURE;
    // STATUS_SUCCESS when connected (or already connected).
    STDMETHOD_(NTSTATUS, Connect)(THIS) PURE;
    // Returns once no service routine of the object runs any more.
    STDMETHOD_(void, Disconnect)(THIS) PURE;
    // first: before the routines registered earlier rather than after them.
    STDMETHOD_(NTSTATUS, RegisterServiceRoutine)(THIS_ PINTERRUPTSYNCROUTINE routine, PVOID dynamicContext,
                                                 BOOLEAN first) PURE;
};

// For the resourceIndex'th interrupt of resourceList (STATUS_INVALID_PARAMETER when
// there is none).
NTSTATUS PcNewInterruptSync(PINTERRUPTSYNC* outInterruptSync, PUNKNOWN outerUnknown, PRESOURCELIST resourceList,
                            ULONG resourceIndex, INTERRUPTSYNCMODE mode);

// ---- Port events ---------------------------------------------------------------------------
// Offered by the topology port.
DECLARE_INTERFACE_(IPortEvents, IUnknown)
{
    // Entries of the platform's event requests; filter handles hear of events
    // through the port instead, so it keeps none.
    STDMETHOD_(void, AddEventToEventList)(THIS_ PKSEVENT_ENTRY eventEntry) PURE;
    // Signals the event (set, id, and the pin or node it concerns) to whoever
    // listens to the port's filter.
    STDMETHOD_(void, GenerateEventList)(THIS_ GUID * set, ULONG eventId, BOOL pinEvent, ULONG pinId, BOOL nodeEvent,
                                        ULONG nodeId) PURE;
};
typedef IPortEvents* PPORTEVENTS;

// ---- Miniports ---------------------------------------------------------------------------
DECLARE_INTERFACE_(IMiniport, IUnknown)
{
    // The filter's description; it must stay valid while the miniport lives.
    STDMETHOD_(NTSTATUS, GetDescription)(THIS_ PPCFILTER_DESCRIPTOR * description) PURE;
    // The format, within both ranges, the miniport proposes for pin pinId;
    // STATUS_NOT_IMPLEMENTED lets the port's default intersection apply.
    STDMETHOD_(NTSTATUS, DataRangeIntersection)(THIS_ ULONG pinId, PKSDATARANGE dataRange,
                                                PKSDATARANGE matchingDataRange, ULONG outputBufferLength,
                                                PVOID resultantFormat, PULONG resultantFormatLength) PURE;
};
// PMINIPORT is declared with the ports.

DECLARE_INTERFACE_(IMiniportTopology, IMiniport)
{
    STDMETHOD_(NTSTATUS, Init)(THIS_ PUNKNOWN unknownAdapter, PRESOURCELIST resourceList,
                               PPORTTOPOLOGY port) PURE;
};
typedef IMiniportTopology* PMINIPORTTOPOLOGY;

DECLARE_INTERFACE_(IMiniportWaveCyclicStream, IUnknown)
{
    STDMETHOD_(NTSTATUS, SetFormat)(THIS_ PKSDATAFORMAT dataFormat) PURE;
    // Returns the interval (ms) in effect; *frameSize: bytes per interval.
    STDMETHOD_(ULONG, SetNotificationFreq)(THIS_ ULONG interval, PULONG frameSize) PURE;
    STDMETHOD_(NTSTATUS, SetState)(THIS_ KSSTATE state) PURE;
    // Byte offset of the DMA position within the buffer.
    STDMETHOD_(NTSTATUS, GetPosition)(THIS_ PULONG position) PURE;
    // Bytes into 100-ns units.
    STDMETHOD_(NTSTATUS, NormalizePhysicalPosition)(THIS_ PLONGLONG physicalPosition) PURE;
    STDMETHOD_(void, Silence)(THIS_ PVOID buffer, ULONG byteCount) PURE;
};
typedef IMiniportWaveCyclicStream* PMINIPORTWAVECYCLICSTREAM;

DECLARE_INTERFACE_(IMiniportWaveCyclic, IMiniport)
{
    STDMETHOD_(NTSTATUS, Init)(THIS_ PUNKNOWN unknownAdapter, PRESOURCELIST resourceList,
                               PPORTWAVECYCLIC port) PURE;
    // Opens a stream on pin; hands back the stream, its DMA channel and the service
    // group the miniport notifies at each interval (all referenced).
    STDMETHOD_(NTSTATUS, NewStream)(THIS_ PMINIPORTWAVECYCLICSTREAM * stream, PUNKNOWN outerUnknown,
                                    POOL_TYPE poolType, ULONG pin, BOOLEAN capture, PKSDATAFORMAT dataFormat,
                                    PDMACHANNEL * dmaChannel, PSERVICEGROUP * serviceGroup) PURE;
};
typedef IMiniportWaveCyclic* PMINIPORTWAVECYCLIC;

// ---- Power notification --------------------------------------------------------------------
// Offered by a miniport that wants to hear of its device's power changes; the port
// calls it before the device leaves D0 and after it reaches D0.
DECLARE_INTERFACE_(IPowerNotify, IUnknown)
{
    STDMETHOD_(void, PowerChangeNotify)(THIS_ POWER_STATE powerState) PURE;
};
typedef IPowerNotify* PPOWERNOTIFY;
