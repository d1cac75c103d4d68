// What the topology port adds to the methods all ports share: it binds its
// IMiniportTopology (Init, then the filter description), dispatches property
// requests through that description, and offers IPortEvents to the miniport.
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/src/MiniportBinding.h"
#include "platform/portcls/src/PinInstances.h"
#include "platform/portcls/src/Subdevice.h"

#include <map>
#include <mutex>

namespace portcls::detail {

template <class Interface>
class CPortFace;

template <>
class CPortFace<IPortTopology> : public IPortTopology, public IPortEvents, public ISubdevice {
public:
    CPortFace() = default;
    virtual ~CPortFace() = default;
    CPortFace(const CPortFace&) = delete;
    CPortFace& operator=(const CPortFace&) = delete;

    // From the port's Init: IMiniportTopology::Init, then GetDescription.
    NTSTATUS BindMiniport(PUNKNOWN unknownMiniport, PUNKNOWN unknownAdapter, PRESOURCELIST resourceList);
    // IPortEvents and ISubdevice, unreferenced.
    bool QueryFace(REFIID interfaceId, PVOID* object);

    STDMETHODIMP_(void) AddEventToEventList(PKSEVENT_ENTRY eventEntry) override;
    STDMETHODIMP_(void) GenerateEventList(GUID* set, ULONG eventId, BOOL pinEvent, ULONG pinId, BOOL nodeEvent,
                                          ULONG nodeId) override;

    STDMETHODIMP_(NTSTATUS) PropertyRequest(const void* request, ULONG requestSize, void* value,
                                            ULONG* valueSize) override;
    STDMETHODIMP_(bool) Describe(FilterTopology* topology) override;
    STDMETHODIMP_(ULONG) Subscribe(PortEventCallback callback) override;
    STDMETHODIMP_(void) Unsubscribe(ULONG subscription) override;
    STDMETHODIMP_(void) ReleaseChildren() override;
    STDMETHODIMP_(PMINIPORT) ReferenceMiniport(const PCFILTER_DESCRIPTOR** description) override;
    STDMETHODIMP_(PortKind) Kind() override { return PortKind::Topology; }
    STDMETHODIMP_(bool) AcquirePinInstance(ULONG pinId, ULONG maximum) override;
    STDMETHODIMP_(void) ReleasePinInstance(ULONG pinId) override;

private:
    CMiniportBinding binding_;
    CPinInstances pinInstances_;
    std::mutex mutex_;
    std::map<ULONG, PortEventCallback> subscribers_;
    ULONG nextSubscription_ = 1;
};

}  // namespace portcls::detail
