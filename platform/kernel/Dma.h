// DMA adapters for bus-master devices: the device description a driver gives,
// and the adapter object with its common-buffer operations. This platform has no
// system DMA controller and no map registers: a bus master works on common-buffer
// memory only, whose physical addresses fit in 32 bits (host/CommonBuffers.h is
// how the simulated bus reaches that memory).
#pragma once

#include "platform/kernel/Io.h"

typedef enum _DMA_WIDTH { Width8Bits, Width16Bits, Width32Bits, MaximumDmaWidth } DMA_WIDTH, *PDMA_WIDTH;

typedef enum _DMA_SPEED { Compatible, TypeA, TypeB, TypeC, TypeF, MaximumDmaSpeed } DMA_SPEED, *PDMA_SPEED;

inline constexpr ULONG DEVICE_DESCRIPTION_VERSION = 0;
inline constexpr ULONG DEVICE_DESCRIPTION_VERSION1 = 1;
inline constexpr ULONG DEVICE_DESCRIPTION_VERSION2 = 2;

typedef struct _DEVICE_DESCRIPTION {
    ULONG Version;
    BOOLEAN Master;
    BOOLEAN ScatterGather;
    BOOLEAN DemandMode;
    BOOLEAN AutoInitialize;
    BOOLEAN Dma32BitAddresses;
    BOOLEAN IgnoreCount;
    BOOLEAN Reserved1;
    BOOLEAN Dma64BitAddresses;
    ULONG BusNumber;
    ULONG DmaChannel;
    INTERFACE_TYPE InterfaceType;
    DMA_WIDTH DmaWidth;
    DMA_SPEED DmaSpeed;
    ULONG MaximumLength;
    ULONG DmaPort;
} DEVICE_DESCRIPTION, *PDEVICE_DESCRIPTION;

typedef struct _DMA_ADAPTER DMA_ADAPTER, *PDMA_ADAPTER;
// What a WDM driver sees as the adapter object.
typedef PDMA_ADAPTER PADAPTER_OBJECT;

typedef VOID (*PPUT_DMA_ADAPTER)(PDMA_ADAPTER dmaAdapter);
// Null when no memory below the adapter's address limit is free. The memory is
// zero-filled here (the platform does not promise that).
typedef PVOID (*PALLOCATE_COMMON_BUFFER)(PDMA_ADAPTER dmaAdapter, ULONG length, PPHYSICAL_ADDRESS logicalAddress,
                                         BOOLEAN cacheEnabled);
// length and logicalAddress must be those of the allocation.
typedef VOID (*PFREE_COMMON_BUFFER)(PDMA_ADAPTER dmaAdapter, ULONG length, PHYSICAL_ADDRESS logicalAddress,
                                    PVOID virtualAddress, BOOLEAN cacheEnabled);

// The platform's table continues with the packet-based and scatter/gather
// operations; this platform offers none of them, and Size says where the table ends.
typedef struct _DMA_OPERATIONS {
    ULONG Size;
    PPUT_DMA_ADAPTER PutDmaAdapter;
    PALLOCATE_COMMON_BUFFER AllocateCommonBuffer;
    PFREE_COMMON_BUFFER FreeCommonBuffer;
} DMA_OPERATIONS, *PDMA_OPERATIONS;

struct _DMA_ADAPTER {
    USHORT Version;
    USHORT Size;
    PDMA_OPERATIONS DmaOperations;
};

// A bus-master adapter (Master must be set: there is no system DMA controller,
// so slave descriptions get null, as does a version above 2). Addresses it hands
// out stay below 4 GiB with Dma32BitAddresses or Dma64BitAddresses, below 16 MiB
// otherwise. The physical device object is not consulted: every bus master of
// this platform reaches the same memory. *numberOfMapRegisters gets the pages a
// transfer of MaximumLength may span. Released with DmaOperations->PutDmaAdapter.
PDMA_ADAPTER IoGetDmaAdapter(PDEVICE_OBJECT physicalDeviceObject, PDEVICE_DESCRIPTION deviceDescription,
                             PULONG numberOfMapRegisters);
