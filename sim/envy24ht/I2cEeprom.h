// The controller's I2C port (C+0x10 to C+0x13) with the board's 256-byte EEPROM on
// it. Bytes 0 and 1 of the EEPROM hold the board id, high byte first.
//
// Writing the device address 0xA0 to C+0x10 reads the EEPROM byte at the address in
// C+0x11: the busy bit (C+0x13 bit 0x01) then reads as set for kBusyStatusReads
// status reads, after which the byte is in C+0x12 and busy is clear. No other device
// answers on this bus: a transfer to another address completes the same way with
// 0xFF, the level of an undriven data line. A stuck port never clears busy.
#pragma once

#include "sim/envy24ht/RegisterDevice.h"

#include <array>
#include <cstdint>

namespace sim {

class I2cEeprom final : public RegisterDevice {
public:
    static constexpr uint32_t kDeviceAddressOffset = 0x10;
    static constexpr uint32_t kByteAddressOffset = 0x11;
    static constexpr uint32_t kDataOffset = 0x12;
    static constexpr uint32_t kStatusOffset = 0x13;
    static constexpr uint8_t kEepromReadAddress = 0xA0;
    static constexpr uint8_t kBusy = 0x01;
    static constexpr unsigned kBusyStatusReads = 3;

    I2cEeprom(uint16_t boardId, bool neverReady);

    void SetNeverReady(bool stuck) { neverReady_ = stuck; }

    bool Claims(Block block, uint32_t offset) const override;
    uint8_t Peek(Block block, uint32_t offset) const override;
    uint8_t Read(Block block, uint32_t offset) override;
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    void Start(uint8_t deviceAddress);
    void Complete();

    std::array<uint8_t, 256> contents_;
    uint8_t deviceAddress_ = 0;
    uint8_t byteAddress_ = 0;
    uint8_t data_ = 0;
    bool busy_ = false;
    unsigned busyReadsLeft_ = 0;
    bool neverReady_;
};

}  // namespace sim
