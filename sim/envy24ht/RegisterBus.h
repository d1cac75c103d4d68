// Routes each byte of a port access to the board part that claims it, or to plain
// storage. An access of 2 or 4 bytes reaches its bytes in address order, within
// one call, so callers observe it as one access.
#pragma once

#include "sim/envy24ht/BusTypes.h"
#include "sim/envy24ht/RegisterDevice.h"
#include "sim/envy24ht/RegisterFile.h"

#include <cstdint>
#include <vector>

namespace sim {

class RegisterBus {
public:
    // Throws std::invalid_argument for an unknown block or a width other than 1, 2
    // or 4, std::out_of_range for an access that does not fit in its block.
    static void CheckAccess(Block block, uint32_t offset, unsigned width);

    // The device must outlive the bus; a later device does not override an earlier one.
    void Attach(RegisterDevice& device);

    uint32_t Read(Block block, uint32_t offset, unsigned width);
    void Write(Block block, uint32_t offset, unsigned width, uint32_t value);
    uint8_t Peek(Block block, uint32_t offset) const;

    // The plain registers, for engines that act on what the driver programmed.
    const RegisterFile& Storage() const { return storage_; }

private:
    RegisterDevice* DeviceAt(Block block, uint32_t offset) const;

    RegisterFile storage_;
    std::vector<RegisterDevice*> devices_;
};

}  // namespace sim
