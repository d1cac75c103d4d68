// The bus-master DMA channel.
#include "platform/portcls/src/MasterDmaChannel.h"

#include "platform/kernel/host/CommonBuffers.h"

namespace portcls::detail {
namespace {

// Owns one DMA adapter from Init until destruction, and at most one common buffer at a time. A
// non-null systemAddress_ marks a held buffer, and the physical address and both sizes are kept in
// step with it.
class CMasterDmaChannel final : public IDmaChannel, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CMasterDmaChannel);

    // FreeBuffer runs first so the common buffer is released while the adapter still exists. The
    // adapter is returned only if Init obtained one, so a channel whose Init failed is destroyed
    // without touching it.
    ~CMasterDmaChannel() override
    {
        FreeBuffer();
        if (adapter_) {
            adapter_->DmaOperations->PutDmaAdapter(adapter_);
        }
    }

    NTSTATUS Init(PDEVICE_OBJECT deviceObject, ULONG maximumLength, BOOLEAN dma32BitAddresses,
                  BOOLEAN dma64BitAddresses, DMA_WIDTH dmaWidth, DMA_SPEED dmaSpeed)
    {
        // Zero-initialised so every field not set below keeps its default. The description always
        // asks for a bus-master PCI adapter.
        DEVICE_DESCRIPTION description = {};
        description.Version = DEVICE_DESCRIPTION_VERSION;
        description.Master = TRUE;
        description.Dma32BitAddresses = dma32BitAddresses;
        description.Dma64BitAddresses = dma64BitAddresses;
        description.InterfaceType = PCIBus;
        description.DmaWidth = dmaWidth;
        description.DmaSpeed = dmaSpeed;
        description.MaximumLength = maximumLength;
        ULONG mapRegisters = 0;
        // mapRegisters is filled in by the call but not kept.
        adapter_ = IoGetDmaAdapter(deviceObject, &description, &mapRegisters);
        if (!adapter_) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        // The address ceiling comes from the same description, including its 32- and 64-bit flags.
        // AllocateBuffer later passes it to the common-buffer allocator.
        highestAddress_ = kernel::HighestAddressFor(description);
        // MaximumBufferSize reports this value, and AllocateBuffer rejects any request above it.
        maximumLength_ = maximumLength;
        return STATUS_SUCCESS;
    }

    IMP_IDmaChannel;

private:
    PDMA_ADAPTER adapter_ = nullptr;
    ULONGLONG highestAddress_ = 0;
    ULONG maximumLength_ = 0;
    PVOID systemAddress_ = nullptr;
    PHYSICAL_ADDRESS physicalAddress_ = {};
    ULONG allocatedSize_ = 0;
    ULONG bufferSize_ = 0;
    ULONG transferCount_ = 0;
};

STDMETHODIMP_(NTSTATUS) CMasterDmaChannel::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = QICASTUNKNOWN(PDMACHANNEL);
    } else if (IsEqualGUID(interfaceId, IID_IDmaChannel)) {
        *object = QICAST(PDMACHANNEL);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    AddRef();
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CMasterDmaChannel::AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS physicalAddressConstraint)
{
    // A second allocation without a FreeBuffer in between is refused rather than replacing the
    // held buffer.
    if (systemAddress_) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    // Valid sizes run from 1 to maximumLength_ inclusive: with a maximum of 4096, a request for
    // 4096 is accepted and one for 4097 is rejected.
    if (bufferSize == 0 || bufferSize > maximumLength_) {
        return STATUS_INVALID_PARAMETER;
    }
    // The constraint's QuadPart is passed on as the boundary mask. With no constraint the mask is
    // all ones.
    const ULONGLONG boundaryMask =
        physicalAddressConstraint ? ULONGLONG(physicalAddressConstraint->QuadPart) : ~0ull;
    PHYSICAL_ADDRESS physical = {};
    PVOID memory = kernel::AllocateCommonBuffer(bufferSize, highestAddress_, boundaryMask, &physical);
    if (!memory) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Fields are set only after the allocation succeeds, so a failure leaves the channel with no
    // buffer.
    systemAddress_ = memory;
    physicalAddress_ = physical;
    allocatedSize_ = bufferSize;
    // The usable size starts as the whole allocation; SetBufferSize may later shrink it.
    bufferSize_ = bufferSize;
    return STATUS_SUCCESS;
}

STDMETHODIMP_(void) CMasterDmaChannel::FreeBuffer()
{
    // Returns at once when no buffer is held, so the destructor's call and any repeated call do
    // nothing.
    if (!systemAddress_) {
        return;
    }
    kernel::FreeCommonBuffer(systemAddress_);
    // Resetting all four fields puts the channel back in the state AllocateBuffer requires before
    // it allocates again.
    systemAddress_ = nullptr;
    physicalAddress_.QuadPart = 0;
    allocatedSize_ = 0;
    bufferSize_ = 0;
}

// A master channel starts no transfers of its own: what is under way is the
// last copy into or out of its buffer.
STDMETHODIMP_(ULONG) CMasterDmaChannel::TransferCount() { return transferCount_; }

STDMETHODIMP_(ULONG) CMasterDmaChannel::MaximumBufferSize() { return maximumLength_; }

STDMETHODIMP_(ULONG) CMasterDmaChannel::AllocatedBufferSize() { return allocatedSize_; }

STDMETHODIMP_(ULONG) CMasterDmaChannel::BufferSize() { return bufferSize_; }

// The buffer in use never outgrows the allocation.
STDMETHODIMP_(void) CMasterDmaChannel::SetBufferSize(ULONG bufferSize)
{
    // Clamped to the allocation. With 8192 bytes allocated, 10000 gives 8192 and 4096 gives 4096;
    // with no buffer held the size stays 0.
    bufferSize_ = bufferSize < allocatedSize_ ? bufferSize : allocatedSize_;
}

STDMETHODIMP_(PVOID) CMasterDmaChannel::SystemAddress() { return systemAddress_; }

STDMETHODIMP_(PHYSICAL_ADDRESS) CMasterDmaChannel::PhysicalAddress() { return physicalAddress_; }

// Returned without adding a reference; the channel keeps ownership of the adapter.
STDMETHODIMP_(PADAPTER_OBJECT) CMasterDmaChannel::GetAdapterObject() { return adapter_; }

STDMETHODIMP_(void) CMasterDmaChannel::CopyTo(PVOID destination, PVOID source, ULONG byteCount)
{
    // The adapter plays no part in the copy. byteCount is recorded so TransferCount reports the
    // size of the latest copy in either direction.
    RtlCopyMemory(destination, source, byteCount);
    transferCount_ = byteCount;
}

STDMETHODIMP_(void) CMasterDmaChannel::CopyFrom(PVOID destination, PVOID source, ULONG byteCount)
{
    RtlCopyMemory(destination, source, byteCount);
    transferCount_ = byteCount;
}

}  // namespace

// Creates the channel in the given pool and initialises it before anyone holds a reference. On
// failure *dmaChannel stays null and Init's status is returned.
NTSTATUS NewMasterDmaChannel(PDMACHANNEL* dmaChannel, PUNKNOWN outerUnknown, PDEVICE_OBJECT deviceObject,
                             ULONG maximumLength, BOOLEAN dma32BitAddresses, BOOLEAN dma64BitAddresses,
                             DMA_WIDTH dmaWidth, DMA_SPEED dmaSpeed, POOL_TYPE poolType)
{
    if (!dmaChannel) {
        return STATUS_INVALID_PARAMETER;
    }
    *dmaChannel = nullptr;
    // A null result from the pool allocation is reported as lack of resources.
    auto* channel = new (poolType, kMasterDmaChannelTag) CMasterDmaChannel(outerUnknown);
    if (!channel) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Set up before the first reference, so that a failure needs no release
    // through a possible outer unknown.
    const NTSTATUS status =
        channel->Init(deviceObject, maximumLength, dma32BitAddresses, dma64BitAddresses, dmaWidth, dmaSpeed);
    if (!NT_SUCCESS(status)) {
        // Deleted directly because no reference exists yet.
        delete channel;
        return status;
    }
    *dmaChannel = channel;
    // The single reference added here is the caller's.
    channel->AddRef();
    return STATUS_SUCCESS;
}

}  // namespace portcls::detail
