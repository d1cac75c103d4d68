// The memory that the controller's DMA engines reach as a bus master, by 32-bit
// physical address. The host connects it; the board knows nothing of who owns
// the buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

class BusMemory {
public:
    virtual ~BusMemory() = default;

    // False when any byte of the range is not mapped: nothing is transferred then.
    // Called with the board's lock held, so an implementation must not call back
    // into the board.
    virtual bool Read(uint32_t address, void* to, size_t bytes) = 0;
    virtual bool Write(uint32_t address, const void* from, size_t bytes) = 0;
};

}  // namespace sim
