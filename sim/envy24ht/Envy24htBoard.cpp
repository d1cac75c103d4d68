/*
 * Puts the bus, its register devices, the converters and the multitrack engine behind one mutex
 * that every public method takes. Writes and input changes compare the GPIO levels before and
 * after, and pass the change to the converters. lineHigh_ remembers the interrupt line's last
 * level, so the listener is called only on a rise, with a copy of it and with the lock released.
 * Time runs frame by frame in RunUntilRise, which stops at each rise. AdvanceFrames then notifies
 * and resumes, so the listener sees each interrupt before later frames run.
 */
#include "sim/envy24ht/Envy24htBoard.h"

#include <stdexcept>
#include <utility>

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
    multitrack_.AttachTo(bus_);
}

uint32_t Envy24htBoard::Read(Block block, uint32_t offset, unsigned width)
{
    const std::lock_guard lock(mutex_);
    const uint32_t value = bus_.Read(block, offset, width);
    // A read is logged with the value it returned.
    Record(PortAccess{false, block, offset, width, value});
    return value;
}

void Envy24htBoard::Write(Block block, uint32_t offset, unsigned width, uint32_t value)
{
    const std::lock_guard lock(mutex_);
    // Sampled before the write, so the converters see exactly this access's edges.
    const uint32_t levelsBefore = gpio_.Levels();
    bus_.Write(block, offset, width, value);
    Record(PortAccess{true, block, offset, width, value});
    converters_.OnLevels(levelsBefore, gpio_.Levels());
    // Once acknowledged or masked the line can rise again; a rise that the write
    // itself causes is reported by the next advance, not inside the driver's write.
    lineHigh_ = lineHigh_ && InterruptAssertedLocked();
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
    // Returns a copy, so the caller reads it after the lock is released.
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
    // unique_lock, because Notify may unlock before calling the listener.
    std::unique_lock lock(mutex_);
    interrupts_.RaiseDma(dmaBits);
    NotifyIfRose(lock);
}

void Envy24htBoard::RaiseFifoError(uint8_t errorBits)
{
    std::unique_lock lock(mutex_);
    interrupts_.RaiseFifoError(errorBits);
    NotifyIfRose(lock);
}

bool Envy24htBoard::InterruptAsserted() const
{
    const std::lock_guard lock(mutex_);
    return InterruptAssertedLocked();
}

bool Envy24htBoard::InterruptAssertedLocked() const
{
    const uint8_t mask = bus_.Peek(Block::Controller, kInterruptMaskOffset);
    // Asserted when any status bit is unmasked: status 0x10 with mask 0x10 is not asserted.
    return (interrupts_.ControllerStatus() & ~mask) != 0;
}

bool Envy24htBoard::LineRoseLocked()
{
    const bool high = InterruptAssertedLocked();
    // Only a low-to-high transition counts; a line that stays high notifies once.
    const bool rose = high && !lineHigh_;
    lineHigh_ = high;
    return rose;
}

void Envy24htBoard::Notify(std::unique_lock<std::mutex>& lock)
{
    // Copied under the lock and called after unlocking, so the listener can use the board without
    // deadlocking, even if another thread replaces it.
    const std::function<void()> listener = listener_;
    lock.unlock();
    if (listener) {
        listener();
    }
}

void Envy24htBoard::NotifyIfRose(std::unique_lock<std::mutex>& lock)
{
    if (LineRoseLocked()) {
        Notify(lock);
    }
}

void Envy24htBoard::SetInterruptListener(std::function<void()> listener)
{
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

bool Envy24htBoard::RunUntilRise(uint64_t frames, uint64_t& done)
{
    // Checked before any frame runs, so a rise left over from a write is delivered even when
    // frames is 0.
    bool rose = LineRoseLocked();
    // Without a sample clock no frames run, and done stays below frames.
    while (!rose && done < frames && multitrack_.SampleRate(bus_.Storage()) != SampleClock::kNoClock) {
        // An idle card (no stream, no rate window) costs next to nothing to run.
        if (multitrack_.Idle()) {
            // An idle card covers all remaining frames in one call.
            multitrack_.SkipIdle(frames - done, bus_.Storage());
            done = frames;
            break;
        }
        multitrack_.Step(bus_.Storage(), interrupts_, memory_.get());
        ++done;
        rose = LineRoseLocked();
    }
    return rose;
}

uint64_t Envy24htBoard::AdvanceFrames(uint64_t frames)
{
    uint64_t done = 0;
    for (;;) {
        std::unique_lock lock(mutex_);
        // done carries across the loop, so the result counts frames on both sides of each
        // notification.
        if (!RunUntilRise(frames, done)) {
            return done;
        }
        // Notify unlocks; the next iteration takes the lock again and resumes from done.
        Notify(lock);
    }
}

uint64_t Envy24htBoard::AdvanceTime(std::chrono::nanoseconds time)
{
    // Rejected before any lock is taken or any state changes.
    if (time.count() < 0) {
        throw std::invalid_argument("the board's time only goes forward");
    }
    uint64_t frames = 0;
    {
        const std::lock_guard lock(mutex_);
        // The frame count comes from the rate in force now, and the lock is released before
        // AdvanceFrames takes it again.
        frames = multitrack_.FramesIn(static_cast<uint64_t>(time.count()), bus_.Storage());
    }
    return AdvanceFrames(frames);
}

uint32_t Envy24htBoard::SampleRate() const
{
    const std::lock_guard lock(mutex_);
    return multitrack_.SampleRate(bus_.Storage());
}

std::optional<std::chrono::nanoseconds> Envy24htBoard::TimeToNextInterrupt() const
{
    const std::lock_guard lock(mutex_);
    const uint64_t frames = multitrack_.FramesToNextInterrupt(bus_.Storage());
    // No interrupt pending, or no rate, gives no time.
    if (frames == 0 || multitrack_.SampleRate(bus_.Storage()) == 0) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(multitrack_.TimeFor(frames, bus_.Storage()));
}

bool Envy24htBoard::Idle() const
{
    const std::lock_guard lock(mutex_);
    return multitrack_.Idle();
}

void Envy24htBoard::ConnectBusMemory(std::shared_ptr<BusMemory> memory)
{
    const std::lock_guard lock(mutex_);
    memory_ = std::move(memory);
}

uint32_t Envy24htBoard::DmaFaultCount() const
{
    const std::lock_guard lock(mutex_);
    return multitrack_.DmaFaultCount();
}

std::vector<DmaFault> Envy24htBoard::DmaFaults() const
{
    const std::lock_guard lock(mutex_);
    return multitrack_.DmaFaults();
}

void Envy24htBoard::SetAdcInput(SignalSource source)
{
    const std::lock_guard lock(mutex_);
    multitrack_.SetAdcInput(std::move(source));
}

void Envy24htBoard::SetSpdifInput(SignalSource source)
{
    const std::lock_guard lock(mutex_);
    multitrack_.SetSpdifInput(std::move(source));
}

void Envy24htBoard::SetSpdifInputRate(uint32_t hz)
{
    const std::lock_guard lock(mutex_);
    multitrack_.SetSpdifInputRate(hz);
}

CapturedAudio Envy24htBoard::TakeDacOutput()
{
    const std::lock_guard lock(mutex_);
    return multitrack_.TakeDacOutput();
}

CapturedAudio Envy24htBoard::TakeSpdifOutput()
{
    const std::lock_guard lock(mutex_);
    return multitrack_.TakeSpdifOutput();
}

void Envy24htBoard::SetCaptureLimit(size_t frames)
{
    const std::lock_guard lock(mutex_);
    multitrack_.SetCaptureLimit(frames);
}

void Envy24htBoard::SetPeakLevel(unsigned index, uint8_t level)
{
    const std::lock_guard lock(mutex_);
    multitrack_.SetPeakLevel(index, level);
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
    // Input changes reach the converters like a port write, but lineHigh_ is not updated here.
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
    // The swap leaves the log empty for the next take.
    taken.swap(accessLog_);
    return taken;
}

void Envy24htBoard::Record(const PortAccess& access)
{
    // Accesses are kept only while recording is on.
    if (recording_) {
        accessLog_.push_back(access);
    }
}

}  // namespace sim
