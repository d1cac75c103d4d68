// The simulated Envy24HT board as the driver's port I/O reaches it: the controller
// and multitrack register blocks, the I2C EEPROM with the board id, the GPIO port
// and the converters on it (decoded so that tests can assert what each chip
// received and find garbled transfers), the peak meters and the interrupt status.
//
// Every public member takes the board's lock: bus accesses from several threads
// are serialised as on a real bus, and inspection returns consistent snapshots.
#pragma once

#include "sim/envy24ht/BusTypes.h"
#include "sim/envy24ht/ConverterStates.h"
#include "sim/envy24ht/Converters.h"
#include "sim/envy24ht/GpioPort.h"
#include "sim/envy24ht/I2cEeprom.h"
#include "sim/envy24ht/InterruptStatus.h"
#include "sim/envy24ht/PeakMeters.h"
#include "sim/envy24ht/RegisterBus.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct BoardConfig {
    uint16_t boardId = 0x1145;   // EEPROM bytes 0 and 1
    bool i2cNeverReady = false;  // the I2C port stays busy for ever
};

class Envy24htBoard {
public:
    static constexpr uint32_t kControllerBlockBytes = RegisterFile::kControllerBytes;
    static constexpr uint32_t kMultitrackBlockBytes = RegisterFile::kMultitrackBytes;

    explicit Envy24htBoard(const BoardConfig& config = {});
    Envy24htBoard(const Envy24htBoard&) = delete;
    Envy24htBoard& operator=(const Envy24htBoard&) = delete;

    // Bus side: one port access of width 1, 2 or 4 bytes (little-endian) at a block
    // offset. std::invalid_argument for an unknown block or width, std::out_of_range
    // for an access that does not fit in its block; neither touches the board.
    uint32_t Read(Block block, uint32_t offset, unsigned width);
    void Write(Block block, uint32_t offset, unsigned width, uint32_t value);

    // Inspection, without side effects. RegisterByte is what a read of that byte
    // would return now (the levels for the GPIO data registers).
    uint8_t RegisterByte(Block block, uint32_t offset) const;
    uint32_t GpioLevels() const;  // lines 0 to 23
    DacAdcCodecState DacAdcCodec() const;
    SpdifReceiverState SpdifReceiver() const;
    Ac97CodecState Ac97Codec() const;
    uint32_t MalformedTransfers() const;                    // all converters together
    std::vector<std::string> MalformedTransferLog() const;  // "<device>: <why>", one per transfer

    // Interrupts: raise DMA status bits (M+0x00) and with them the multitrack bit
    // (C+0x02 0x10); raise FIFO error bits (M+0x1A) as the FIFO error DMA interrupt.
    void RaiseInterrupt(uint8_t dmaBits);
    void RaiseFifoError(uint8_t errorBits);
    // A status bit of C+0x02 is set that the mask C+0x01 lets through.
    bool InterruptAsserted() const;

    // Outside world.
    void SetPeakLevel(unsigned index, uint8_t level);  // entries 0 to 19, else std::out_of_range
    void SetI2cNeverReady(bool stuck);
    void SetGpioInputLevels(uint32_t levels);  // what the outside drives on input lines

    // Access log: while on, every valid access is kept; TakeAccessLog returns and clears it.
    void RecordAccesses(bool on);
    std::vector<PortAccess> TakeAccessLog();

private:
    void Record(const PortAccess& access);

    mutable std::mutex mutex_;
    InterruptStatus interrupts_;
    I2cEeprom eeprom_;
    GpioPort gpio_;
    PeakMeters peaks_;
    RegisterBus bus_;
    Converters converters_;
    bool recording_ = false;
    std::vector<PortAccess> accessLog_;
};

}  // namespace sim
