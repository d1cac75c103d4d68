/*
 * Forwards the board's DMA reads and writes to the kernel layer's physical memory at the given
 * address and returns whether they succeeded.
 */
#include "cardhost/PhysicalMemoryBus.h"

#include "platform/kernel/host/CommonBuffers.h"

namespace cardhost {

bool PhysicalMemoryBus::Read(uint32_t address, void* to, size_t bytes)
{
    return kernel::ReadPhysicalMemory(address, to, bytes);
}

bool PhysicalMemoryBus::Write(uint32_t address, const void* from, size_t bytes)
{
    return kernel::WritePhysicalMemory(address, from, bytes);
}

} // namespace cardhost
