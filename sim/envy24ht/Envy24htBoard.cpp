#include "sim/envy24ht/Envy24htBoard.h"

namespace sim {

namespace {
constexpr uint32_t kInterruptMaskOffset = 0x01;
}  // namespace

Envy24htBoard::Envy24htBoard(const BoardConfig& config)
    : eeprom_(config.boardId, config.i2cNeverReady), converters_(gpio_.Levels())
{
    bus_.Attach(interrupts_);
    bus_.Attach(eeprom_);
    bus_.Attach(gpio_);
    bus_.Attach(peaks_);
}

uint32_t Envy24htBoard::Read(Block block, uint32_t offset, unsigned width)
{
    const std::lock_guard lock(mutex_);
    const uint32_t value = bus_.Read(block, offset, width);
    Record(PortAccess{false, block, offset, width, value});
    return value;
}

void Envy24htBoard::Write(Block block, uint32_t offset, unsigned width, uint32_t value)
{
    const std::lock_guard lock(mutex_);
    const uint32_t levelsBefore = gpio_.Levels();
    bus_.Write(block, offset, width, value);
    Record(PortAccess{true, block, offset, width, value});
    converters_.OnLevels(levelsBefore, gpio_.Levels());
}

uint8_t Envy24htBoard::RegisterByte(Block block, uint32_t offset) const
{
    const std::lock_guard lock(mutex_);
    return bus_.Peek(block, offset);
}

uint32_t Envy24htBoard::GpioLevels() const
{
    const std::lock_guard lock(mutex_);
    return gpio_.Levels();
}

DacAdcCodecState Envy24htBoard::DacAdcCodec() const
{
    const std::lock_guard lock(mutex_);
    return converters_.CodecState();
}

SpdifReceiverState Envy24htBoard::SpdifReceiver() const
{
    const std::lock_guard lock(mutex_);
    return converters_.ReceiverState();
}

Ac97CodecState Envy24htBoard::Ac97Codec() const
{
    const std::lock_guard lock(mutex_);
    return converters_.Ac97State();
}

uint32_t Envy24htBoard::MalformedTransfers() const
{
    const std::lock_guard lock(mutex_);
    return converters_.Malformed().Count();
}

std::vector<std::string> Envy24htBoard::MalformedTransferLog() const
{
    const std::lock_guard lock(mutex_);
    return converters_.Malformed().Lines();
}

void Envy24htBoard::RaiseInterrupt(uint8_t dmaBits)
{
    const std::lock_guard lock(mutex_);
    interrupts_.RaiseDma(dmaBits);
}

void Envy24htBoard::RaiseFifoError(uint8_t errorBits)
{
    const std::lock_guard lock(mutex_);
    interrupts_.RaiseFifoError(errorBits);
}

bool Envy24htBoard::InterruptAsserted() const
{
    const std::lock_guard lock(mutex_);
    const uint8_t mask = bus_.Peek(Block::Controller, kInterruptMaskOffset);
    return (interrupts_.ControllerStatus() & ~mask) != 0;
}

void Envy24htBoard::SetPeakLevel(unsigned index, uint8_t level)
{
    const std::lock_guard lock(mutex_);
    peaks_.SetLevel(index, level);
}

void Envy24htBoard::SetI2cNeverReady(bool stuck)
{
    const std::lock_guard lock(mutex_);
    eeprom_.SetNeverReady(stuck);
}

void Envy24htBoard::SetGpioInputLevels(uint32_t levels)
{
    const std::lock_guard lock(mutex_);
    const uint32_t levelsBefore = gpio_.Levels();
    gpio_.SetInputLevels(levels);
    converters_.OnLevels(levelsBefore, gpio_.Levels());
}

void Envy24htBoard::RecordAccesses(bool on)
{
    const std::lock_guard lock(mutex_);
    recording_ = on;
}

std::vector<PortAccess> Envy24htBoard::TakeAccessLog()
{
    const std::lock_guard lock(mutex_);
    std::vector<PortAccess> taken;
    taken.swap(accessLog_);
    return taken;
}

void Envy24htBoard::Record(const PortAccess& access)
{
    if (recording_) {
        accessLog_.push_back(access);
    }
}

}  // namespace sim
