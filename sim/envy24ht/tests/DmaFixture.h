// A board with bus memory, programmed through its registers the way the driver
// programs it, and an interrupt routine that acknowledges what it finds.
#pragma once

#include "sim/envy24ht/Envy24htBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace sim::test {

// C addresses the controller register block and M the multitrack block; every register write below
// goes through one of the two.
inline constexpr Block C = Block::Controller;
inline constexpr Block M = Block::Multitrack;

// One range of bus memory, little-endian words.
class TestMemory final : public BusMemory {
public:
    // The vector is created with `bytes` zero bytes, so memory the tests never set reads as 0.
    TestMemory(uint32_t base, size_t bytes) : base_(base), bytes_(bytes) {}

    bool Read(uint32_t address, void* to, size_t bytes) override
    {
        if (!Inside(address, bytes)) {
            return false;
        }
        // Inside has already checked the whole range, so the copy stays within bytes_.
        std::copy_n(&bytes_[address - base_], bytes, static_cast<uint8_t*>(to));
        return true;
    }

    bool Write(uint32_t address, const void* from, size_t bytes) override
    {
        if (!Inside(address, bytes)) {
            return false;
        }
        std::copy_n(static_cast<const uint8_t*>(from), bytes, &bytes_[address - base_]);
        return true;
    }

    uint32_t Word(uint32_t address) const
    {
        // Word and SetWord let tests look into memory directly, outside the bus interface that the
        // board uses.
        const uint8_t* at = &bytes_.at(address - base_);
        return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
    }

    void SetWord(uint32_t address, uint32_t word)
    {
        for (unsigned i = 0; i < 4; ++i) {
            bytes_.at(address - base_ + i) = static_cast<uint8_t>(word >> (8 * i));
        }
    }

private:
    bool Inside(uint32_t address, size_t bytes) const
    {
        // Subtracts before it compares, so address + bytes never needs to fit in 32 bits. With
        // base 0x1000'0000 and 0x20000 bytes, 8 bytes at kEnd - 8 fit, 12 do not, and 0 bytes at
        // kEnd still fit.
        return address >= base_ && address - base_ <= bytes_.size() && bytes <= bytes_.size() - (address - base_);
    }

    uint32_t base_;
    std::vector<uint8_t> bytes_;
};

// An engine's registers as the driver names them.
struct Engine {
    // bit is the engine's bit in the start, pause, mask and status bytes; address, length and
    // period are offsets in the multitrack block.
    uint8_t bit;
    uint32_t address;
    uint32_t length;
    uint32_t period;
};
inline constexpr Engine kMultichannel{0x01, 0x10, 0x14, 0x1C};
inline constexpr Engine kRecord{0x02, 0x20, 0x24, 0x26};
inline constexpr Engine kSpdifRecord{0x04, 0x30, 0x34, 0x36};
inline constexpr Engine kSpdifPlayback{0x80, 0x40, 0x44, 0x46};

class DmaBoard : public testing::Test {
protected:
    static constexpr uint32_t kMemoryBase = 0x1000'0000;
    static constexpr size_t kMemoryBytes = 0x20000;

    void SetUp() override
    {
        board.ConnectBusMemory(memory);
        board.SetInterruptListener([this] { InterruptRoutine(); });
        // The driver's start-up values.
        board.Write(C, 0x01, 1, 0xFE);
        board.Write(C, 0x02, 1, 0x00);
        board.Write(C, 0x07, 1, 0x83);
        // All multitrack channel interrupts start masked; StartDma unmasks only the channels that
        // run.
        board.Write(M, 0x03, 1, 0xFF);
        board.Write(M, 0x01, 1, 0x00);
    }

    // Address, length and period as words; length and period registers get minus 1.
    void Program(const Engine& engine, uint32_t address, uint32_t words, uint32_t periodWords)
    {
        board.Write(M, engine.address, 4, address);
        // The 2-byte field limits a buffer to 0x10000 words, for which the register holds 0xFFFF.
        board.Write(M, engine.length, 2, words - 1);
        board.Write(M, engine.period, 2, periodWords - 1);
        if (engine.bit == kMultichannel.bit) {
            board.Write(M, 0x16, 1, 0);
            board.Write(M, 0x1E, 1, 0);
        }
    }

    // The driver's start: clear the pause bits, unmask the multitrack interrupt,
    // unmask exactly the running channels, set the start bits.
    void StartDma(uint8_t bits)
    {
        // Read-modify-write, so engines other than those in `bits` keep their pause state.
        board.Write(M, 0x1B, 1, board.Read(M, 0x1B, 1) & ~bits);
        board.Write(C, 0x01, 1, board.Read(C, 0x01, 1) & ~0x10u);
        // ORs in the engines already running so that starting one does not stop the others, and
        // writes the complement as the mask so that exactly the running channels are unmasked.
        const uint32_t running = board.Read(M, 0x18, 1) | bits;
        board.Write(M, 0x03, 1, ~running & 0xFF);
        board.Write(M, 0x18, 1, running);
    }

    void StopDma(uint8_t bits) { board.Write(M, 0x18, 1, board.Read(M, 0x18, 1) & ~bits); }
    void Pause(uint8_t bits) { board.Write(M, 0x1B, 1, board.Read(M, 0x1B, 1) | bits); }

    uint32_t LengthReadback(const Engine& engine) { return board.Read(M, engine.length, 2); }

    // Turns a single-bit mask into its index, e.g. 0x08 into 3.
    unsigned Interrupts(uint8_t bit) const
    {
        unsigned index = 0;
        while ((1u << index) != bit) {
            ++index;
        }
        return interrupts[index];
    }

    Envy24htBoard board;
    std::shared_ptr<TestMemory> memory = std::make_shared<TestMemory>(kMemoryBase, kMemoryBytes);
    // Incremented only by InterruptRoutine.
    std::array<unsigned, 8> interrupts{};  // acknowledged, by bit index
    // Counts every call of the routine, including calls that find no status.
    unsigned listenerCalls = 0;

private:
    // Reads the status byte, counts each set bit, and writes the same value back to acknowledge it
    // before writing 0x10 to C+0x02.
    void InterruptRoutine()
    {
        ++listenerCalls;
        const uint32_t status = board.Read(M, 0x00, 1);
        for (unsigned i = 0; i < 8; ++i) {
            interrupts[i] += (status >> i) & 1;
        }
        board.Write(M, 0x00, 1, status);
        board.Write(C, 0x02, 1, 0x10);
    }
};

}  // namespace sim::test
