// A part of the board that gives some register bytes a behaviour beyond storage
// (acknowledge-by-writing, read side effects, values computed from other state).
#pragma once

#include "sim/envy24ht/BusTypes.h"

#include <cstdint>

namespace sim {

class RegisterDevice {
public:
    virtual ~RegisterDevice() = default;

    virtual bool Claims(Block block, uint32_t offset) const = 0;

    // What a read would return now, without side effects.
    virtual uint8_t Peek(Block block, uint32_t offset) const = 0;

    // A bus read of the byte. Devices whose reads change nothing keep this default.
    virtual uint8_t Read(Block block, uint32_t offset) { return Peek(block, offset); }

    virtual void Write(Block block, uint32_t offset, uint8_t value) = 0;
};

}  // namespace sim
