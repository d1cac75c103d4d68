/*
 * Checks port accesses and splits each into bytes: every byte goes to the first attached device
 * that claims it, or else to plain storage, and bytes read back are assembled little-endian.
 */
#include "sim/envy24ht/RegisterBus.h"

#include <stdexcept>
#include <string>

namespace sim {

void RegisterBus::CheckAccess(Block block, uint32_t offset, unsigned width)
{
    // BlockBytes throws for an unknown block before the width is checked.
    const uint32_t blockBytes = RegisterFile::BlockBytes(block);
    if (width != 1 && width != 2 && width != 4) {
        throw std::invalid_argument("port access width " + std::to_string(width) +
                                    " (only 1, 2 or 4 bytes)");
    }
    // Subtracting instead of adding offset and width avoids wraparound; 4 bytes at 0x7E in the
    // 0x80-byte multitrack block leave only 2 and throw.
    if (offset >= blockBytes || blockBytes - offset < width) {
        throw std::out_of_range("port access of " + std::to_string(width) + " bytes at offset " +
                                std::to_string(offset) + " does not fit in a block of " +
                                std::to_string(blockBytes) + " bytes");
    }
}

void RegisterBus::Attach(RegisterDevice& device)
{
    devices_.push_back(&device);
}

RegisterDevice* RegisterBus::DeviceAt(Block block, uint32_t offset) const
{
    // Attach order decides: the earliest device that claims the offset wins.
    for (RegisterDevice* device : devices_) {
        if (device->Claims(block, offset)) {
            return device;
        }
    }
    return nullptr;
}

uint32_t RegisterBus::Read(Block block, uint32_t offset, unsigned width)
{
    CheckAccess(block, offset, width);
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        RegisterDevice* device = DeviceAt(block, offset + i);
        // Each byte is looked up on its own, so one access can span a device and plain storage; a
        // device's Read may have side effects, unlike Peek.
        const uint8_t byte = device ? device->Read(block, offset + i) : storage_.Byte(block, offset + i);
        value |= uint32_t{byte} << (8 * i);
    }
    return value;
}

void RegisterBus::Write(Block block, uint32_t offset, unsigned width, uint32_t value)
{
    CheckAccess(block, offset, width);
    for (unsigned i = 0; i < width; ++i) {
        const auto byte = static_cast<uint8_t>(value >> (8 * i));
        if (RegisterDevice* device = DeviceAt(block, offset + i)) {
            device->Write(block, offset + i, byte);
        } else {
            storage_.SetByte(block, offset + i, byte);
        }
    }
}

uint8_t RegisterBus::Peek(Block block, uint32_t offset) const
{
    CheckAccess(block, offset, 1);
    const RegisterDevice* device = DeviceAt(block, offset);
    return device ? device->Peek(block, offset) : storage_.Byte(block, offset);
}

}  // namespace sim
