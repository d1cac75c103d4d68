// IDmaChannel: a DMA channel with its buffer, as a wave port hands it to a
// miniport (and a miniport hands its own back in NewStream). Same slot order,
// signatures and meanings as the platform's.
#pragma once

#include "platform/kernel/Wdm.h"
#include "platform/portcls/Unknown.h"

DEFINE_GUID(IID_IDmaChannel, 0x22C6AC61, 0x851B, 0x11D0, 0x9A, 0x7F, 0x00, 0xAA, 0x00, 0x38, 0xAC, 0xFE);

DECLARE_INTERFACE_(IDmaChannel, IUnknown)
{
    // A common buffer of bufferSize bytes (at most MaximumBufferSize). With a
    // constraint, only the bits set in it vary over the buffer's physical range.
    // Once per channel unless FreeBuffer came between. PASSIVE_LEVEL.
    STDMETHOD_(NTSTATUS, AllocateBuffer)(THIS_ ULONG bufferSize, PPHYSICAL_ADDRESS physicalAddressConstraint) PURE;
    STDMETHOD_(void, FreeBuffer)(THIS) PURE;
    // Bytes of the transfer under way.
    STDMETHOD_(ULONG, TransferCount)(THIS) PURE;
    STDMETHOD_(ULONG, MaximumBufferSize)(THIS) PURE;
    STDMETHOD_(ULONG, AllocatedBufferSize)(THIS) PURE;
    // The part of the allocated buffer in use (the allocated size until set).
    STDMETHOD_(ULONG, BufferSize)(THIS) PURE;
    STDMETHOD_(void, SetBufferSize)(THIS_ ULONG bufferSize) PURE;
    STDMETHOD_(PVOID, SystemAddress)(THIS) PURE;
    STDMETHOD_(PHYSICAL_ADDRESS, PhysicalAddress)(THIS) PURE;
    STDMETHOD_(PADAPTER_OBJECT, GetAdapterObject)(THIS) PURE;
    // Playback: client data at source into the buffer at destination.
    STDMETHOD_(void, CopyTo)(THIS_ PVOID destination, PVOID source, ULONG byteCount) PURE;
    // Record: buffer data at source out to destination.
    STDMETHOD_(void, CopyFrom)(THIS_ PVOID destination, PVOID source, ULONG byteCount) PURE;
};
typedef IDmaChannel* PDMACHANNEL;

#define IMP_IDmaChannel                                                                                  \
    STDMETHODIMP_(NTSTATUS) AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS physicalAddressConstraint) \
        override;                                                                                        \
    STDMETHODIMP_(void) FreeBuffer() override;                                                           \
    STDMETHODIMP_(ULONG) TransferCount() override;                                                       \
    STDMETHODIMP_(ULONG) MaximumBufferSize() override;                                                   \
    STDMETHODIMP_(ULONG) AllocatedBufferSize() override;                                                 \
    STDMETHODIMP_(ULONG) BufferSize() override;                                                          \
    STDMETHODIMP_(void) SetBufferSize(ULONG bufferSize) override;                                        \
    STDMETHODIMP_(PVOID) SystemAddress() override;                                                       \
    STDMETHODIMP_(PHYSICAL_ADDRESS) PhysicalAddress() override;                                          \
    STDMETHODIMP_(PADAPTER_OBJECT) GetAdapterObject() override;                                          \
    STDMETHODIMP_(void) CopyTo(PVOID destination, PVOID source, ULONG byteCount) override;               \
    STDMETHODIMP_(void) CopyFrom(PVOID destination, PVOID source, ULONG byteCount) override
