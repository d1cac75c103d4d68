/*
 * Implements the topology port's own face: it binds the topology miniport, answers the extra
 * interfaces it exposes, and fans port events out to subscribed filter handles. Miniport work
 * (property dispatch, describing the filter, referencing the miniport) goes through a binding
 * object, and pin-instance counts go to a separate counter. One mutex guards the subscriber map.
 * ReleaseChildren tears things down in order: subscribers first, then the binding, then the owning
 * port's miniport.
 */
#include "platform/portcls/src/Port.h"

#include <utility>
#include <vector>

namespace portcls::detail {

NTSTATUS CPortFace<IPortTopology>::BindMiniport(PUNKNOWN unknownMiniport, PUNKNOWN unknownAdapter,
                                                PRESOURCELIST resourceList)
{
    // Binds as IMiniportTopology, passing this face as the IPortTopology the miniport receives.
    return binding_.Bind<IMiniportTopology, IPortTopology>(unknownMiniport, IID_IMiniportTopology, unknownAdapter,
                                                          resourceList, this);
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
    // False means neither interface matched, and object is not written.
    return false;
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::AddEventToEventList(PKSEVENT_ENTRY eventEntry)
{
    // Filter handles hear of events through their subscriptions; the platform's
    // event entries are not used here.
    UNREFERENCED_PARAMETER(eventEntry);
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::GenerateEventList(GUID* set, ULONG eventId, BOOL pinEvent, ULONG pinId,
                                                                BOOL nodeEvent, ULONG nodeId)
{
    // A null set becomes GUID_NULL, and the BOOL flags are narrowed to bool.
    const PortEvent event{set ? *set : GUID_NULL, eventId, pinEvent != 0, pinId, nodeEvent != 0, nodeId};
    // The callbacks are copied so the lock is held only while taking the snapshot; a subscriber
    // removed after the snapshot can still receive this event.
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

STDMETHODIMP_(NTSTATUS) CPortFace<IPortTopology>::PropertyRequest(const void* request, ULONG requestSize,
                                                                  void* value, ULONG* valueSize)
{
    return binding_.PropertyRequest(request, requestSize, value, valueSize);
}

STDMETHODIMP_(bool) CPortFace<IPortTopology>::Describe(FilterTopology* topology)
{
    return binding_.Describe(topology);
}

STDMETHODIMP_(PMINIPORT) CPortFace<IPortTopology>::ReferenceMiniport(const PCFILTER_DESCRIPTOR** description)
{
    return binding_.Reference(description);
}

STDMETHODIMP_(bool) CPortFace<IPortTopology>::AcquirePinInstance(ULONG pinId, ULONG maximum)
{
    return pinInstances_.Acquire(pinId, maximum);
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::ReleasePinInstance(ULONG pinId) { pinInstances_.Release(pinId); }

STDMETHODIMP_(ULONG) CPortFace<IPortTopology>::Subscribe(PortEventCallback callback)
{
    std::lock_guard lock(mutex_);
    // Ids count up from 1, so the first subscriber gets 1 and the next gets 2.
    const ULONG id = nextSubscription_++;
    subscribers_.emplace(id, std::move(callback));
    return id;
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::Unsubscribe(ULONG subscription)
{
    std::lock_guard lock(mutex_);
    // Erasing an id that is not in the map does nothing.
    subscribers_.erase(subscription);
}

STDMETHODIMP_(void) CPortFace<IPortTopology>::ReleaseChildren()
{
    {
        std::lock_guard lock(mutex_);
        // Subscribers are cleared first so that no event reaches a handle once the miniport is
        // unbound.
        subscribers_.clear();
    }
    binding_.Unbind();
    // Relies on this face being part of a CPortTopology, which then drops its miniport.
    static_cast<CPortTopology*>(this)->DropMiniport();
}

}  // namespace portcls::detail
