// The simulated Envy24HT board as the driver's port I/O reaches it: the controller
// and multitrack register blocks, the I2C EEPROM with the board id, the GPIO port
// and the converters on it (decoded so that tests can assert what each chip
// received and find garbled transfers), the peak meters, the interrupt status, and
// the DMA engines with the audio inputs and outputs they serve (Multitrack.h).
//
// Every public member takes the board's lock: bus accesses from several threads
// are serialised as on a real bus, and inspection returns consistent snapshots.
//
// The board does not run by itself: the host advances its sample clock. The
// interrupt listener runs on the advancing thread, without the lock, each time the
// interrupt line rises (a status bit of C+0x02 that C+0x01 lets through appears
// while the line was low). It may read and write registers, as an interrupt
// routine does, and the board goes on with the next sample clock afterwards. A
// rise caused by a register write (unmasking a pending status) is reported at the
// start of the next advance rather than inside the write.
#pragma once

#include "common/BoardModels.h"
#include "sim/envy24ht/AudioCapture.h"
#include "sim/envy24ht/BusMemory.h"
#include "sim/envy24ht/BusTypes.h"
#include "sim/envy24ht/ConverterStates.h"
#include "sim/envy24ht/Converters.h"
#include "sim/envy24ht/GpioPort.h"
#include "sim/envy24ht/I2cEeprom.h"
#include "sim/envy24ht/InterruptStatus.h"
#include "sim/envy24ht/Multitrack.h"
#include "sim/envy24ht/RegisterBus.h"
#include "sim/envy24ht/SignalSource.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct BoardConfig {
    uint16_t boardId = krv5::kHarbor71.boardId;  // EEPROM bytes 0 and 1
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
    // Either calls the listener when the line rises.
    void RaiseInterrupt(uint8_t dmaBits);
    void RaiseFifoError(uint8_t errorBits);
    // A status bit of C+0x02 is set that the mask C+0x01 lets through.
    bool InterruptAsserted() const;
    // Called when the line rises; an empty function calls nothing. A listener
    // replaced while an advance runs may still be called once.
    void SetInterruptListener(std::function<void()> listener);

    // Time. AdvanceFrames runs that many sample clocks, AdvanceTime the clocks that
    // fit in the time at the rate of now (carrying the fraction of a frame to the
    // next call); std::invalid_argument for a negative time. Both return the clocks
    // run: fewer when the clock stops (the S/PDIF input as clock master loses its
    // signal, or a rate code that names no rate).
    uint64_t AdvanceFrames(uint64_t frames);
    uint64_t AdvanceTime(std::chrono::nanoseconds time);
    uint32_t SampleRate() const;  // 0 while there is no clock
    // No DMA engine moves: time passes for the inputs only, and nothing is raised.
    bool Idle() const;
    // How long until a moving engine raises its next unmasked period interrupt at
    // the rate of now; nullopt when none will (no clock, or nothing unmasked moves).
    std::optional<std::chrono::nanoseconds> TimeToNextInterrupt() const;

    // Bus memory for the DMA engines; null disconnects it (every transfer faults).
    void ConnectBusMemory(std::shared_ptr<BusMemory> memory);
    uint32_t DmaFaultCount() const;
    std::vector<DmaFault> DmaFaults() const;  // the first Multitrack::kMaxFaultsKept

    // Audio in: the ADC input, the S/PDIF input's content and its rate (0: no signal).
    void SetAdcInput(SignalSource source);
    void SetSpdifInput(SignalSource source);
    void SetSpdifInputRate(uint32_t hz);  // std::invalid_argument above Multitrack::kMaxSpdifInputRate

    // Audio out, taken and cleared: the DAC's 8 channels by hardware word index
    // (front L/R, rear L/R, center/LFE, back-surround L/R) and the S/PDIF output's 2.
    CapturedAudio TakeDacOutput();
    CapturedAudio TakeSpdifOutput();
    void SetCaptureLimit(size_t frames);  // per output; AudioCapture::kDefaultLimitFrames at first

    // Outside world.
    void SetPeakLevel(unsigned index, uint8_t level);  // entries 0 to 19, else std::out_of_range
    void SetI2cNeverReady(bool stuck);
    void SetGpioInputLevels(uint32_t levels);  // what the outside drives on input lines

    // Access log: while on, every valid access is kept; TakeAccessLog returns and clears it.
    void RecordAccesses(bool on);
    std::vector<PortAccess> TakeAccessLog();

private:
    void Record(const PortAccess& access);
    bool InterruptAssertedLocked() const;
    // True when the line is up now and was not at the last look.
    bool LineRoseLocked();
    // Calls the listener with the lock released.
    void Notify(std::unique_lock<std::mutex>& lock);
    void NotifyIfRose(std::unique_lock<std::mutex>& lock);
    // Sample clocks until the line rises or done reaches frames or the clock stops;
    // true when the line rose.
    bool RunUntilRise(uint64_t frames, uint64_t& done);

    mutable std::mutex mutex_;
    InterruptStatus interrupts_;
    I2cEeprom eeprom_;
    GpioPort gpio_;
    Multitrack multitrack_;
    RegisterBus bus_;
    Converters converters_;
    std::shared_ptr<BusMemory> memory_;
    std::function<void()> listener_;
    bool lineHigh_ = false;  // the line as last looked at
    bool recording_ = false;
    std::vector<PortAccess> accessLog_;
};

}  // namespace sim
