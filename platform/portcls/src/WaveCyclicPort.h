// What the wave-cyclic port adds to the methods all ports share: it binds its
// IMiniportWaveCyclic (Init, then the filter description), notifies service
// groups, creates DMA channels for the miniport, and counts the pin instances
// that its filters' pins open on the miniport's streams.
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/src/MiniportBinding.h"
#include "platform/portcls/src/PinInstances.h"
#include "platform/portcls/src/Subdevice.h"

namespace portcls::detail {

template <class Interface>
class CPortFace;

template <>
class CPortFace<IPortWaveCyclic> : public IPortWaveCyclic, public ISubdevice {
public:
    CPortFace() = default;
    virtual ~CPortFace() = default;
    CPortFace(const CPortFace&) = delete;
    CPortFace& operator=(const CPortFace&) = delete;

    // From the port's Init: IMiniportWaveCyclic::Init, then GetDescription.
    NTSTATUS BindMiniport(PUNKNOWN unknownMiniport, PUNKNOWN unknownAdapter, PRESOURCELIST resourceList);
    // ISubdevice, unreferenced.
    bool QueryFace(REFIID interfaceId, PVOID* object);

    STDMETHODIMP_(void) Notify(IServiceGroup* serviceGroup) override;
    STDMETHODIMP_(NTSTATUS) NewMasterDmaChannel(PDMACHANNEL* dmaChannel, PUNKNOWN outerUnknown,
                                                PRESOURCELIST resourceList, ULONG maximumLength,
                                                BOOLEAN dma32BitAddresses, BOOLEAN dma64BitAddresses,
                                                DMA_WIDTH dmaWidth, DMA_SPEED dmaSpeed) override;
    STDMETHODIMP_(NTSTATUS) NewSlaveDmaChannel(PDMACHANNEL* dmaChannel, PUNKNOWN outerUnknown,
                                               PRESOURCELIST resourceList, ULONG dmaIndex, ULONG maximumLength,
                                               BOOLEAN demandMode, DMA_SPEED dmaSpeed) override;

    STDMETHODIMP_(NTSTATUS) PropertyRequest(const void* request, ULONG requestSize, void* value,
                                            ULONG* valueSize) override;
    STDMETHODIMP_(bool) Describe(FilterTopology* topology) override;
    STDMETHODIMP_(ULONG) Subscribe(PortEventCallback callback) override;
    STDMETHODIMP_(void) Unsubscribe(ULONG subscription) override;
    STDMETHODIMP_(void) ReleaseChildren() override;
    STDMETHODIMP_(PMINIPORT) ReferenceMiniport(const PCFILTER_DESCRIPTOR** description) override;
    STDMETHODIMP_(PortKind) Kind() override { return PortKind::WaveCyclic; }
    STDMETHODIMP_(bool) AcquirePinInstance(ULONG pinId, ULONG maximum) override;
    STDMETHODIMP_(void) ReleasePinInstance(ULONG pinId) override;

private:
    CMiniportBinding binding_;
    CPinInstances pinInstances_;
};

}  // namespace portcls::detail
