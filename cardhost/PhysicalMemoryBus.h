// What a board's DMA engines reach: the kernel layer's common buffers, by their
// 32-bit physical addresses.
#pragma once

#include "sim/envy24ht/BusMemory.h"

namespace cardhost {

class PhysicalMemoryBus final : public sim::BusMemory {
public:
    bool Read(uint32_t address, void* to, size_t bytes) override;
    bool Write(uint32_t address, const void* from, size_t bytes) override;
};

} // namespace cardhost
