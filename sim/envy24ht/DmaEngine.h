// One of the controller's DMA engines: its buffer address, length and period
// registers (length and period in 32-bit words minus 1), and the counters it
// loads from them when it starts. It moves one frame of words per sample clock
// between bus memory and the converters.
//
// While the engine runs, the address register reads the address of the next word
// and the length register the words still to transfer in the current pass minus 1.
// The counters reload from the registers on the word that ends a pass, so a read
// right after the last word of the buffer gives the full length again, never
// 0xFFFF (unless the buffer holds 65536 words). While stopped, the registers read
// back as written. Writes always go to the registers: a running engine takes a new
// address or length at its next pass, a new period at its next period.
#pragma once

#include "sim/envy24ht/BusMemory.h"
#include "sim/envy24ht/RegisterDevice.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

// Where one engine's registers are, and its bit in the DMA status, start, pause
// and mask registers.
struct DmaEngineLayout {
    uint8_t bit;
    uint32_t addressOffset;  // 4 bytes
    uint32_t lengthOffset;
    uint32_t periodOffset;
    unsigned countBytes;     // of the length and period registers: 2, or 3 with a high byte
};

// The outcome of moving one frame.
struct DmaTransfer {
    bool periodEnded = false;  // the frame completed an interrupt period
    bool faulted = false;      // a word lay outside bus memory; nothing more moved
    uint32_t faultAddress = 0;
};

class DmaEngine final : public RegisterDevice {
public:
    static constexpr unsigned kMaxFrameWords = 8;

    explicit DmaEngine(const DmaEngineLayout& layout) : layout_(layout) {}

    uint8_t Bit() const { return layout_.bit; }
    bool Started() const { return started_; }
    // Words until the current period ends, the word that ends it included.
    uint32_t WordsToPeriodEnd() const { return periodLeft_; }
    // Loads the counters from the registers.
    void Start();
    void Stop() { started_ = false; }

    // One frame (at most kMaxFrameWords words) from memory, or into it. A frame may
    // wrap around the end of the buffer. No memory is a fault too.
    DmaTransfer Play(BusMemory* memory, std::span<uint32_t> frame);
    DmaTransfer Record(BusMemory* memory, std::span<const uint32_t> frame);

    bool Claims(Block block, uint32_t offset) const override;
    uint8_t Peek(Block block, uint32_t offset) const override;
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    enum class Field { Address, Length, Period };
    struct Lane {
        Field field;
        unsigned byte;
    };
    bool LaneAt(Block block, uint32_t offset, Lane& lane) const;
    uint32_t CurrentValue(Field field) const;
    uint32_t& Register(Field field);

    uint32_t WordsLeftInPass() const { return passWords_ - position_; }
    uint32_t NextAddress() const { return passAddress_ + 4 * position_; }
    void LoadPass();
    // Moves words through access(address, byte offset in the frame, bytes), in
    // pieces that end at the end of the pass.
    template <typename Access>
    DmaTransfer Move(size_t words, Access access);
    bool Advance(uint32_t words);  // true when a period ended

    DmaEngineLayout layout_;
    uint32_t address_ = 0;  // the registers as written
    uint32_t length_ = 0;
    uint32_t period_ = 0;
    bool started_ = false;
    uint32_t passAddress_ = 0;  // the counters
    uint32_t passWords_ = 1;
    uint32_t position_ = 0;     // words moved in this pass
    uint32_t periodLeft_ = 1;   // words until the period ends
};

}  // namespace sim
