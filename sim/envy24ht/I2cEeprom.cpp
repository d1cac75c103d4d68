/*
 * Models the I2C port as a small state machine. A device-address write starts a transfer, status
 * reads count down the busy time, and the last counted read completes it by latching either the
 * EEPROM byte or the undriven level into the data register. Peek returns the same values without
 * counting.
 */
#include "sim/envy24ht/I2cEeprom.h"

namespace sim {

namespace {
constexpr uint8_t kErasedByte = 0xFF;
constexpr uint8_t kUndrivenData = 0xFF;
}  // namespace

I2cEeprom::I2cEeprom(uint16_t boardId, bool neverReady) : neverReady_(neverReady)
{
    contents_.fill(kErasedByte);
    contents_[0] = static_cast<uint8_t>(boardId >> 8);
    contents_[1] = static_cast<uint8_t>(boardId);
}

bool I2cEeprom::Claims(Block block, uint32_t offset) const
{
    return block == Block::Controller && offset >= kDeviceAddressOffset && offset <= kStatusOffset;
}

uint8_t I2cEeprom::Peek(Block, uint32_t offset) const
{
    switch (offset) {
    case kDeviceAddressOffset:
        return deviceAddress_;
    case kByteAddressOffset:
        return byteAddress_;
    case kDataOffset:
        return data_;
    default:
        return busy_ ? kBusy : 0;
    }
}

uint8_t I2cEeprom::Read(Block block, uint32_t offset)
{
    const uint8_t value = Peek(block, offset);
    // The value is taken before Complete, so the read that brings the count to zero still shows
    // busy. With kBusyStatusReads at 3, status reads one to three show 0x01 and the fourth shows
    // 0. While neverReady_ is set, the count does not move.
    if (offset == kStatusOffset && busy_ && !neverReady_ && --busyReadsLeft_ == 0) {
        Complete();
    }
    return value;
}

void I2cEeprom::Write(Block, uint32_t offset, uint8_t value)
{
    // Data and status belong to the port; a transfer already running keeps going.
    if (offset == kByteAddressOffset) {
        byteAddress_ = value;
    } else if (offset == kDeviceAddressOffset && !busy_) {
        Start(value);
    }
}

void I2cEeprom::Start(uint8_t deviceAddress)
{
    deviceAddress_ = deviceAddress;
    busy_ = true;
    busyReadsLeft_ = kBusyStatusReads;
}

void I2cEeprom::Complete()
{
    // byteAddress_ is read at completion, so a C+0x11 write made while busy changes which byte
    // arrives.
    data_ = deviceAddress_ == kEepromReadAddress ? contents_[byteAddress_] : kUndrivenData;
    busy_ = false;
}

}  // namespace sim
