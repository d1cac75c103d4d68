/*
 * Holds a port's referenced miniport and its filter descriptor behind one mutex, so a reader
 * always gets a matching pair. Keep and Unbind swap the pair under the lock and release the old
 * miniport only after unlocking. Reference hands out an extra miniport reference. PropertyRequest
 * and Describe use it to work with the miniport and its descriptor without holding the lock, and
 * release it when they finish.
 */
#include "platform/portcls/src/MiniportBinding.h"

#include <utility>

namespace portcls::detail {

void CMiniportBinding::Keep(PMINIPORT miniport, const PCFILTER_DESCRIPTOR* description)
{
    PMINIPORT previous = nullptr;
    {
        std::lock_guard lock(mutex_);
        // The old miniport's reference is handed back after the lock is dropped, for the same
        // reason Unbind gives.
        previous = miniport_;
        miniport_ = miniport;
        description_ = description;
    }
    if (previous) {
        previous->Release();
    }
}

PMINIPORT CMiniportBinding::Reference(const PCFILTER_DESCRIPTOR** description)
{
    std::lock_guard lock(mutex_);
    if (miniport_) {
        // The added reference belongs to the caller, who must Release it. *description is written
        // in every case and is null whenever nothing has been bound or Unbind has run.
        miniport_->AddRef();
    }
    *description = description_;
    return miniport_;
}

void CMiniportBinding::Unbind()
{
    PMINIPORT miniport = nullptr;
    {
        std::lock_guard lock(mutex_);
        std::swap(miniport, miniport_);
        description_ = nullptr;
    }
    // Outside the lock: the miniport's destruction may call back into the port.
    if (miniport) {
        miniport->Release();
    }
}

NTSTATUS CMiniportBinding::PropertyRequest(const void* request, ULONG requestSize, void* value, ULONG* valueSize)
{
    const PCFILTER_DESCRIPTOR* description = nullptr;
    PMINIPORT miniport = Reference(&description);
    // An unbound port answers not-ready and never reaches the dispatcher.
    if (!miniport) {
        return STATUS_DEVICE_NOT_READY;
    }
    const NTSTATUS status = DispatchPropertyRequest(*description, miniport, request, requestSize, value, valueSize);
    miniport->Release();
    return status;
}

bool CMiniportBinding::Describe(FilterTopology* topology)
{
    const PCFILTER_DESCRIPTOR* description = nullptr;
    PMINIPORT miniport = Reference(&description);
    if (!miniport) {
        return false;
    }
    // A zero size means the descriptor uses the base structure size. A nonzero size lets extended
    // entries be walked at their own stride: with PinSize 96, pin 2 starts at byte 192.
    const ULONG pinStride = description->PinSize ? description->PinSize : sizeof(PCPIN_DESCRIPTOR);
    const ULONG nodeStride = description->NodeSize ? description->NodeSize : sizeof(PCNODE_DESCRIPTOR);
    const auto* pins = reinterpret_cast<const UCHAR*>(description->Pins);
    const auto* nodes = reinterpret_cast<const UCHAR*>(description->Nodes);
    FilterTopology result;
    // A null array yields an empty list whatever the count says.
    for (ULONG i = 0; pins && i < description->PinCount; ++i) {
        const KSPIN_DESCRIPTOR& pin = reinterpret_cast<const PCPIN_DESCRIPTOR*>(pins + i * pinStride)->KsPinDescriptor;
        // A missing Category or Name pointer is reported as GUID_NULL.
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
    // The result is built entirely while the reference is held. *topology changes only on success
    // and stays untouched when the port is unbound.
    miniport->Release();
    *topology = std::move(result);
    return true;
}

}  // namespace portcls::detail
