/*
 * Tests the board's register port: which accesses it refuses, byte order, the access log and
 * thread serialisation, interrupt status and masking, peak meter selection, EEPROM reads through
 * the controller's I2C registers, and GPIO direction, data and write mask. Each test starts a
 * fresh board and checks register values through Read, the side-effect-free RegisterByte or
 * board-level accessors.
 */
#include "sim/envy24ht/Envy24htBoard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace sim {
namespace {

constexpr Block C = Block::Controller;
constexpr Block M = Block::Multitrack;

// The driver's EEPROM read, with a bound on its busy waits. Returns the byte and
// how many status reads found the port busy after the read was started.
struct EepromRead {
    uint8_t byte;
    unsigned busyReads;
    bool gaveUp;
};

// Puts the byte address in C+0x11 and 0xA0 in C+0x10 to start the read. It then polls bit 0 of
// C+0x13 until it clears, giving up after maxPolls busy reads, and finally reads the byte from
// C+0x12.
EepromRead ReadEepromByte(Envy24htBoard& board, uint8_t address, unsigned maxPolls = 100)
{
    board.Write(C, 0x11, 1, address);
    board.Write(C, 0x10, 1, 0xA0);
    unsigned busy = 0;
    while ((board.Read(C, 0x13, 1) & 0x01) != 0) {
        if (++busy == maxPolls) {
            return {0, busy, true};
        }
    }
    return {static_cast<uint8_t>(board.Read(C, 0x12, 1)), busy, false};
}

TEST(BoardAccess, RefusesAccessesOutsideTheBlocksAndOddWidths)
{
    struct Case {
        uint32_t block;
        uint32_t offset;
        unsigned width;
        bool outOfRange;
    };
    // Block 3 and widths 3 and 0 count as malformed and raise invalid_argument. The last three
    // cases have a last byte past the block's end and raise out_of_range: in block 1, offset 0x20
    // or a two-byte access at 0x1F.
    const Case cases[] = {
        {3, 0x00, 1, false}, {1, 0x00, 3, false}, {1, 0x00, 0, false},
        {1, 0x1F, 2, true},  {1, 0x20, 1, true},  {2, 0x7E, 4, true},
    };
    Envy24htBoard board;
    board.RecordAccesses(true);
    for (const Case& c : cases) {
        const auto block = static_cast<Block>(c.block);
        if (c.outOfRange) {
            EXPECT_THROW(board.Write(block, c.offset, c.width, 0), std::out_of_range);
            EXPECT_THROW(board.Read(block, c.offset, c.width), std::out_of_range);
        } else {
            EXPECT_THROW(board.Write(block, c.offset, c.width, 0), std::invalid_argument);
            EXPECT_THROW(board.Read(block, c.offset, c.width), std::invalid_argument);
        }
    }
    EXPECT_THROW(board.RegisterByte(M, 0x80), std::out_of_range);
    // Refused accesses leave no entry in the log.
    EXPECT_TRUE(board.TakeAccessLog().empty());
}

TEST(BoardAccess, MultiByteAccessesAreLittleEndian)
{
    Envy24htBoard board;
    // Little-endian: 0x12345678 at 0x10 puts 78 56 34 12 in bytes 0x10–0x13, and 0xABCD puts CD AB
    // at 0x14. A four-byte read at 0x12 then gathers 34 12 CD AB, which is 0xABCD1234.
    board.Write(M, 0x10, 4, 0x12345678);
    board.Write(M, 0x14, 2, 0xABCD);
    EXPECT_EQ(board.RegisterByte(M, 0x10), 0x78);
    EXPECT_EQ(board.RegisterByte(M, 0x13), 0x12);
    EXPECT_EQ(board.Read(M, 0x11, 2), 0x3456u);
    EXPECT_EQ(board.Read(M, 0x12, 4), 0xABCD1234u);
    EXPECT_EQ(board.Read(M, 0x15, 1), 0xABu);
}

TEST(BoardAccess, AccessLogKeepsEveryAccessWhileOn)
{
    Envy24htBoard board;
    board.Write(C, 0x04, 1, 0x0B);  // before recording
    board.RecordAccesses(true);
    board.Write(M, 0x3C, 2, 0x2000);
    EXPECT_EQ(board.Read(M, 0x3C, 2), 0x2000u);
    board.RecordAccesses(false);
    board.Write(C, 0x05, 1, 0x80);

    const std::vector<PortAccess> log = board.TakeAccessLog();
    // Only the write and read made while recording are kept; the writes before and after are not.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].write);
    EXPECT_EQ(log[0].block, M);
    EXPECT_EQ(log[0].offset, 0x3Cu);
    EXPECT_EQ(log[0].width, 2u);
    EXPECT_EQ(log[0].value, 0x2000u);
    EXPECT_FALSE(log[1].write);
    EXPECT_EQ(log[1].value, 0x2000u);
    EXPECT_TRUE(board.TakeAccessLog().empty());
}

TEST(BoardAccess, AccessesFromSeveralThreadsAreSerialised)
{
    constexpr uint32_t kWrites = 5000;
    Envy24htBoard board;
    board.RecordAccesses(true);
    const auto writer = [&board](uint32_t offset) {
        for (uint32_t i = 0; i < kWrites; ++i) {
            board.Write(M, offset, 4, i);
        }
    };
    std::thread first(writer, 0x20);
    std::thread second(writer, 0x30);
    first.join();
    second.join();
    // Each offset ends at its thread's last value, and a log of exactly 2·kWrites plus the two
    // reads shows that no access was lost.
    EXPECT_EQ(board.Read(M, 0x20, 4), kWrites - 1);
    EXPECT_EQ(board.Read(M, 0x30, 4), kWrites - 1);
    EXPECT_EQ(board.TakeAccessLog().size(), 2 * kWrites + 2);
}

TEST(InterruptRegisters, WritingOnesAcknowledgesOnlyThoseBits)
{
    Envy24htBoard board;
    // The raised bits appear in M+0x00, and the controller's status at C+0x02 shows 0x10.
    board.RaiseInterrupt(0x83);
    EXPECT_EQ(board.RegisterByte(M, 0x00), 0x83);
    EXPECT_EQ(board.RegisterByte(C, 0x02), 0x10);

    // Writing 0x02 clears only that bit, so 0x83 becomes 0x81. The extra ones in 0xB0 at C+0x02
    // find nothing to clear.
    board.Write(M, 0x00, 1, 0x02);
    EXPECT_EQ(board.Read(M, 0x00, 1), 0x81u);
    board.Write(C, 0x02, 1, 0xB0);
    EXPECT_EQ(board.Read(C, 0x02, 1), 0x00u);

    board.RaiseFifoError(0x05);
    EXPECT_EQ(board.RegisterByte(M, 0x1A), 0x05);
    // The FIFO error adds 0x08: 0x81 | 0x08 = 0x89.
    EXPECT_EQ(board.RegisterByte(M, 0x00), 0x89);  // FIFO error interrupt joins the DMA bits
    // Bits 0x05 of 0xF7 clear the stored 0x05, even though bit 3 is zero.
    board.Write(M, 0x1A, 1, 0xF7);
    EXPECT_EQ(board.RegisterByte(M, 0x1A), 0x00);
}

TEST(InterruptRegisters, TheMaskDecidesWhetherTheInterruptIsAsserted)
{
    Envy24htBoard board;
    // 0xFE masks bit 0x10. 0xEE clears that mask bit, so the pending interrupt asserts, and
    // acknowledging it at C+0x02 drops it again.
    board.Write(C, 0x01, 1, 0xFE);
    board.RaiseInterrupt(0x01);
    EXPECT_FALSE(board.InterruptAsserted());
    board.Write(C, 0x01, 1, 0xEE);
    EXPECT_TRUE(board.InterruptAsserted());
    board.Write(C, 0x02, 1, 0x10);
    EXPECT_FALSE(board.InterruptAsserted());
}

TEST(PeakMeters, LevelRegisterReadsTheSelectedEntry)
{
    Envy24htBoard board;
    for (unsigned i = 0; i < 20; ++i) {
        board.SetPeakLevel(i, static_cast<uint8_t>(0x40 + i));
    }
    for (unsigned i = 0; i < 20; ++i) {
        board.Write(M, 0x3E, 1, i);
        EXPECT_EQ(board.Read(M, 0x3F, 1), 0x40u + i) << "entry " << i;
    }
    // The write is ignored: the selected entry 19 still reads 0x40 + 19.
    board.Write(M, 0x3F, 1, 0x00);  // read-only
    EXPECT_EQ(board.RegisterByte(M, 0x3F), 0x40 + 19);
    // Selecting past the last entry reads zero.
    board.Write(M, 0x3E, 1, 20);
    EXPECT_EQ(board.Read(M, 0x3F, 1), 0u);
    EXPECT_THROW(board.SetPeakLevel(20, 1), std::out_of_range);
}

TEST(Eeprom, HoldsTheBoardIdHighByteFirst)
{
    for (const uint16_t id : {uint16_t{0x1145}, uint16_t{0x1147}, uint16_t{0xBEEF}}) {
        Envy24htBoard board(BoardConfig{.boardId = id});
        const EepromRead high = ReadEepromByte(board, 0);
        const EepromRead low = ReadEepromByte(board, 1);
        EXPECT_EQ((high.byte << 8) | low.byte, id);
        // The high byte shows the port busy for three status reads before it is ready.
        EXPECT_EQ(high.busyReads, 3u);
        EXPECT_EQ(ReadEepromByte(board, 2).byte, 0xFF);  // erased
    }
}

TEST(Eeprom, BusyLastsForStatusReadsOnlyAndPeekingDoesNotCount)
{
    Envy24htBoard board(BoardConfig{.boardId = 0x1147});
    board.Write(C, 0x11, 1, 1);
    board.Write(C, 0x10, 1, 0xA0);
    for (int i = 0; i < 10; ++i) {
        // Peeking with RegisterByte does not use up the busy reads; exactly three Read calls still
        // find it busy.
        EXPECT_EQ(board.RegisterByte(C, 0x13), 0x01);
    }
    EXPECT_EQ(board.Read(C, 0x13, 1), 0x01u);
    EXPECT_EQ(board.Read(C, 0x13, 1), 0x01u);
    EXPECT_EQ(board.Read(C, 0x13, 1), 0x01u);
    EXPECT_EQ(board.Read(C, 0x13, 1), 0x00u);
    // 0x47 is the low byte of id 0x1147, at address 1.
    EXPECT_EQ(board.Read(C, 0x12, 1), 0x47u);
}

TEST(Eeprom, NeverReadyPortStaysBusyUntilReleased)
{
    Envy24htBoard board(BoardConfig{.boardId = 0x1145, .i2cNeverReady = true});
    // A never-ready port stays busy for all 1000 polls.
    EXPECT_TRUE(ReadEepromByte(board, 0, 1000).gaveUp);

    board.SetI2cNeverReady(false);
    unsigned polls = 0;
    while ((board.Read(C, 0x13, 1) & 0x01) != 0) {
        ASSERT_LT(++polls, 10u);
    }
    // The read started above completes once the port is released, giving 0x11, the high byte of
    // 0x1145.
    EXPECT_EQ(board.Read(C, 0x12, 1), 0x11u);
}

TEST(Eeprom, OtherDeviceAddressesReadTheUndrivenBus)
{
    Envy24htBoard board;
    board.Write(C, 0x11, 1, 0);
    board.Write(C, 0x10, 1, 0xA2);
    while ((board.Read(C, 0x13, 1) & 0x01) != 0) {
    }
    // A device address other than 0xA0 reads the undriven bus as 0xFF, and C+0x10 keeps the
    // address written.
    EXPECT_EQ(board.Read(C, 0x12, 1), 0xFFu);
    EXPECT_EQ(board.Read(C, 0x10, 1), 0xA2u);
}

TEST(Gpio, LevelsFollowDataOnOutputsAndTheOutsideOnInputs)
{
    Envy24htBoard board;
    board.Write(C, 0x14, 2, 0xFFFF);
    board.Write(C, 0x1E, 1, 0xFF);
    EXPECT_EQ(board.GpioLevels(), 0u);  // all lines are inputs after power-on

    board.Write(C, 0x18, 4, 0xFFDFFFFF);
    EXPECT_EQ(board.GpioLevels(), 0xDFFFFFu);  // line 21 is an input
    EXPECT_EQ(board.Read(C, 0x1E, 1), 0xDFu);
    board.SetGpioInputLevels(1u << 21);
    EXPECT_EQ(board.Read(C, 0x1E, 1), 0xFFu);
    EXPECT_EQ(board.Read(C, 0x18, 4), 0xFFDFFFFFu);

    board.Write(C, 0x1A, 1, 0x00);  // lines 16 to 23 back to inputs
    EXPECT_EQ(board.GpioLevels(), 0x20FFFFu);
}

TEST(Gpio, WriteMaskProtectsLinesFromDataWrites)
{
    struct Case {
        uint32_t mask;
        uint32_t data;
        uint32_t levels;
    };
    // Start from lines 0-23 all high, then write data under the mask.
    const Case cases[] = {
        {0x000000, 0x000000, 0x000000},
        {0x0000FF, 0x000000, 0x0000FF},
        {0xFF0000, 0x000000, 0xFF0000},
        {0x00F00F, 0x0A0A0A, 0x0AFA0F},
    };
    for (const Case& c : cases) {
        Envy24htBoard board;
        board.Write(C, 0x18, 4, 0xFFFFFF);
        board.Write(C, 0x14, 2, 0xFFFF);
        board.Write(C, 0x1E, 1, 0xFF);
        board.Write(C, 0x16, 2, c.mask & 0xFFFF);
        board.Write(C, 0x1F, 1, c.mask >> 16);
        board.Write(C, 0x14, 2, c.data & 0xFFFF);
        board.Write(C, 0x1E, 1, c.data >> 16);
        EXPECT_EQ(board.GpioLevels(), c.levels) << std::hex << "mask " << c.mask;
        EXPECT_EQ(board.Read(C, 0x16, 2), c.mask & 0xFFFF);
    }
}

}  // namespace
}  // namespace sim
