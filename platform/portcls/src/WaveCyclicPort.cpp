/*
 * Implements the wave-cyclic port's own face: it binds the wave-cyclic miniport, asks service
 * groups for service, creates master DMA channels and counts pin instances. Property requests,
 * describing the filter and referencing the miniport all go through the shared binding object. The
 * face exposes ISubdevice besides its port interface. It keeps no event subscribers, so Subscribe
 * hands back 0 and Unsubscribe does nothing. ReleaseChildren unbinds the miniport before the
 * owning port drops it.
 */
#include "platform/portcls/src/Port.h"

namespace portcls::detail {

NTSTATUS CPortFace<IPortWaveCyclic>::BindMiniport(PUNKNOWN unknownMiniport, PUNKNOWN unknownAdapter,
                                                  PRESOURCELIST resourceList)
{
    // Binds as IMiniportWaveCyclic, passing this face as the IPortWaveCyclic the miniport
    // receives.
    return binding_.Bind<IMiniportWaveCyclic, IPortWaveCyclic>(unknownMiniport, IID_IMiniportWaveCyclic,
                                                              unknownAdapter, resourceList, this);
}

bool CPortFace<IPortWaveCyclic>::QueryFace(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_ISubdevice)) {
        *object = static_cast<ISubdevice*>(this);
        return true;
    }
    // Only ISubdevice is answered here; for any other id object is not written.
    return false;
}

STDMETHODIMP_(void) CPortFace<IPortWaveCyclic>::Notify(IServiceGroup* serviceGroup)
{
    // A null service group is ignored.
    if (serviceGroup) {
        serviceGroup->RequestService();
    }
}

STDMETHODIMP_(NTSTATUS) CPortFace<IPortWaveCyclic>::NewMasterDmaChannel(
    PDMACHANNEL* dmaChannel, PUNKNOWN outerUnknown, PRESOURCELIST resourceList, ULONG maximumLength,
    BOOLEAN dma32BitAddresses, BOOLEAN dma64BitAddresses, DMA_WIDTH dmaWidth, DMA_SPEED dmaSpeed)
{
    UNREFERENCED_PARAMETER(resourceList);
    // The resource list is not passed on, and the channel is created with non-paged pool.
    return portcls::detail::NewMasterDmaChannel(dmaChannel, outerUnknown, nullptr, maximumLength, dma32BitAddresses,
                                                dma64BitAddresses, dmaWidth, dmaSpeed, NonPagedPool);
}

STDMETHODIMP_(NTSTATUS) CPortFace<IPortWaveCyclic>::NewSlaveDmaChannel(PDMACHANNEL* dmaChannel,
                                                                     PUNKNOWN outerUnknown,
                                                                     PRESOURCELIST resourceList, ULONG dmaIndex,
                                                                     ULONG maximumLength, BOOLEAN demandMode,
                                                                     DMA_SPEED dmaSpeed)
{
    UNREFERENCED_PARAMETER(outerUnknown);
    UNREFERENCED_PARAMETER(resourceList);
    UNREFERENCED_PARAMETER(dmaIndex);
    UNREFERENCED_PARAMETER(maximumLength);
    UNREFERENCED_PARAMETER(demandMode);
    UNREFERENCED_PARAMETER(dmaSpeed);
    // Slave DMA is not supported: when an out pointer is given it is cleared, so the caller never
    // sees a stale channel.
    if (dmaChannel) {
        *dmaChannel = nullptr;
    }
    return STATUS_NOT_SUPPORTED;
}

STDMETHODIMP_(NTSTATUS) CPortFace<IPortWaveCyclic>::PropertyRequest(const void* request, ULONG requestSize,
                                                                    void* value, ULONG* valueSize)
{
    return binding_.PropertyRequest(request, requestSize, value, valueSize);
}

STDMETHODIMP_(bool) CPortFace<IPortWaveCyclic>::Describe(FilterTopology* topology)
{
    return binding_.Describe(topology);
}

// The wave port generates no events of its own.
STDMETHODIMP_(ULONG) CPortFace<IPortWaveCyclic>::Subscribe(PortEventCallback callback)
{
    UNREFERENCED_PARAMETER(callback);
    // 0 stands for no subscription, and the callback is not kept.
    return 0;
}

STDMETHODIMP_(void) CPortFace<IPortWaveCyclic>::Unsubscribe(ULONG subscription)
{
    UNREFERENCED_PARAMETER(subscription);
}

STDMETHODIMP_(void) CPortFace<IPortWaveCyclic>::ReleaseChildren()
{
    binding_.Unbind();
    // Uses the same order as the topology port: unbind, then let the owning CPortWaveCyclic drop
    // its miniport.
    static_cast<CPortWaveCyclic*>(this)->DropMiniport();
}

STDMETHODIMP_(PMINIPORT) CPortFace<IPortWaveCyclic>::ReferenceMiniport(const PCFILTER_DESCRIPTOR** description)
{
    return binding_.Reference(description);
}

STDMETHODIMP_(bool) CPortFace<IPortWaveCyclic>::AcquirePinInstance(ULONG pinId, ULONG maximum)
{
    return pinInstances_.Acquire(pinId, maximum);
}

STDMETHODIMP_(void) CPortFace<IPortWaveCyclic>::ReleasePinInstance(ULONG pinId) { pinInstances_.Release(pinId); }

}  // namespace portcls::detail
