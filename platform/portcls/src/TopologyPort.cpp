#include "platform/portcls/src/Port.h"

#include <utility>
#include <vector>

namespace portcls::detail {

CPortFace<IPortTopology>::~CPortFace()
{
    if (miniport_) {
        miniport_->Release();
    }
}

NTSTATUS CPortFace<IPortTopology>::BindMiniport(PUNKNOWN unknownMiniport, PUNKNOWN unknownAdapter,
                                                PRESOURCELIST resourceList)
{
    PVOID object = nullptr;
    NTSTATUS status = unknownMiniport->QueryInterface(IID_IMiniportTopology, &object);
    if (!NT_SUCCESS(status)) {
        return STATUS_INVALID_PARAMETER;
    }
    auto* miniport = static_cast<PMINIPORTTOPOLOGY>(object);
    status = miniport->Init(unknownAdapter, resourceList, this);
    PPCFILTER_DESCRIPTOR description = nullptr;
    if (NT_SUCCESS(status)) {
        status = miniport->GetDescription(&description);
        if (NT_SUCCESS(status) && !description) {
            status = STATUS_INVALID_PARAMETER;
        }
    }
    if (!NT_SUCCESS(status)) {
        miniport->Release();
        return status;
    }
    std::lock_guard lock(mutex_);
    miniport_ = miniport;
    description_ = description;
    return STATUS_SUCCESS;
}

bool CPortFace<IPortTopology>::QueryFace(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IPortEvents)) {
        *object = static_cast<IPortEvents*>(this);
        return true;
    }
    if (IsEqualGUID(interfaceId, IID_ISubdevice)) {
        *object = static_cast<ISubdevice*>(this);
        return true;
    }
    return false;
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::AddEventToEventList(PKSEVENT_ENTRY eventEntry)
{
    // Only entries of this port's own event requests belong on its list, and it
    // issues none yet.
    UNREFERENCED_PARAMETER(eventEntry);
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::GenerateEventList(GUID* set, ULONG eventId, BOOL pinEvent, ULONG pinId,
                                                                BOOL nodeEvent, ULONG nodeId)
{
    const PortEvent event{set ? *set : GUID_NULL, eventId, pinEvent != 0, pinId, nodeEvent != 0, nodeId};
    std::vector<PortEventCallback> callbacks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& subscriber : subscribers_) {
            callbacks.push_back(subscriber.second);
        }
    }
    // Outside the lock: a callback may well send property requests to this port.
    for (const PortEventCallback& callback : callbacks) {
        callback(event);
    }
}

PMINIPORTTOPOLOGY CPortFace<IPortTopology>::ReferenceMiniport(const PCFILTER_DESCRIPTOR** description)
{
    std::lock_guard lock(mutex_);
    if (miniport_) {
        miniport_->AddRef();
    }
    *description = description_;
    return miniport_;
}

STDMETHODIMP_(NTSTATUS) CPortFace<IPortTopology>::PropertyRequest(const void* request, ULONG requestSize,
                                                                  void* value, ULONG* valueSize)
{
    const PCFILTER_DESCRIPTOR* description = nullptr;
    PMINIPORTTOPOLOGY miniport = ReferenceMiniport(&description);
    if (!miniport) {
        return STATUS_DEVICE_NOT_READY;
    }
    const NTSTATUS status =
        DispatchPropertyRequest(*description, miniport, request, requestSize, value, valueSize);
    miniport->Release();
    return status;
}

STDMETHODIMP_(bool) CPortFace<IPortTopology>::Describe(FilterTopology* topology)
{
    const PCFILTER_DESCRIPTOR* description = nullptr;
    PMINIPORTTOPOLOGY miniport = ReferenceMiniport(&description);
    if (!miniport) {
        return false;
    }
    const ULONG pinStride = description->PinSize ? description->PinSize : sizeof(PCPIN_DESCRIPTOR);
    const ULONG nodeStride = description->NodeSize ? description->NodeSize : sizeof(PCNODE_DESCRIPTOR);
    const auto* pins = reinterpret_cast<const UCHAR*>(description->Pins);
    const auto* nodes = reinterpret_cast<const UCHAR*>(description->Nodes);
    FilterTopology result;
    for (ULONG i = 0; pins && i < description->PinCount; ++i) {
        const KSPIN_DESCRIPTOR& pin = reinterpret_cast<const PCPIN_DESCRIPTOR*>(pins + i * pinStride)->KsPinDescriptor;
        result.pins.push_back({pin.DataFlow, pin.Communication, pin.Category ? *pin.Category : GUID_NULL,
                               pin.Name ? *pin.Name : GUID_NULL, pin.DataRangesCount});
    }
    for (ULONG i = 0; nodes && i < description->NodeCount; ++i) {
        const auto* node = reinterpret_cast<const PCNODE_DESCRIPTOR*>(nodes + i * nodeStride);
        result.nodes.push_back(
            {node->Type ? *node->Type : GUID_NULL, node->Name ? *node->Name : GUID_NULL, node->AutomationTable != nullptr});
    }
    for (ULONG i = 0; description->Connections && i < description->ConnectionCount; ++i) {
        result.connections.push_back(description->Connections[i]);
    }
    miniport->Release();
    *topology = std::move(result);
    return true;
}

STDMETHODIMP_(ULONG) CPortFace<IPortTopology>::Subscribe(PortEventCallback callback)
{
    std::lock_guard lock(mutex_);
    const ULONG id = nextSubscription_++;
    subscribers_.emplace(id, std::move(callback));
    return id;
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::Unsubscribe(ULONG subscription)
{
    std::lock_guard lock(mutex_);
    subscribers_.erase(subscription);
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::ReleaseChildren()
{
    PMINIPORTTOPOLOGY miniport = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(miniport, miniport_);
        description_ = nullptr;
        subscribers_.clear();
    }
    if (miniport) {
        miniport->Release();
    }
    static_cast<CPortTopology*>(this)->DropMiniport();
}

}  // namespace portcls::detail
