// Common-buffer memory: the memory a bus-master device and its driver share. Each
// buffer has a system (virtual) address for the driver and a physical address
// below 4 GiB for the device; the simulated board's DMA engines reach buffers by
// physical address through the calls below, connected by the card host.
#pragma once

#include "platform/kernel/Dma.h"

namespace kernel {

// Page-aligned, zero-filled memory of length bytes whose physical range ends at or
// below highestAddress and in which only the bits set in boundaryMask vary from the
// first byte to the last (0xFFFF: the buffer does not cross a 64 KiB boundary;
// ~0: no constraint). Null (*physicalAddress 0) when no such range is free or
// length is 0. PASSIVE_LEVEL.
PVOID AllocateCommonBuffer(ULONG length, ULONGLONG highestAddress, ULONGLONG boundaryMask,
                           PPHYSICAL_ADDRESS physicalAddress);
// virtualAddress must be the start of a live buffer; anything else ends the process.
void FreeCommonBuffer(PVOID virtualAddress);

// The highest physical address a bus master with this description can reach.
ULONGLONG HighestAddressFor(const DEVICE_DESCRIPTION& description);

// Device side. The system address of [physicalAddress, physicalAddress + length)
// when the whole range lies in one live buffer, else null. The pointer stays valid
// until the buffer is freed: a device must stop its DMA before its driver frees.
PVOID PhysicalToVirtual(ULONGLONG physicalAddress, SIZE_T length);
// Copies under the registry's lock, so that a buffer cannot be freed in the middle;
// false (nothing copied) when the range is not inside one live buffer.
bool ReadPhysicalMemory(ULONGLONG physicalAddress, PVOID destination, SIZE_T length);
bool WritePhysicalMemory(ULONGLONG physicalAddress, const VOID* source, SIZE_T length);

// Live buffers, for leak checks.
size_t OutstandingCommonBuffers();

}  // namespace kernel
