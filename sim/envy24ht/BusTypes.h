// What crosses the bus between the driver's port I/O and the board.
#pragma once

#include <cstdint>

namespace sim {

// The controller's two I/O ranges, by the selector the driver uses for them.
enum class Block : uint32_t { Controller = 1, Multitrack = 2 };

// One port access as it crossed the bus; for a read, value is what the board returned.
struct PortAccess {
    bool write;
    Block block;
    uint32_t offset;
    unsigned width;
    uint32_t value;
};

}  // namespace sim
