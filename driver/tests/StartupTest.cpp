// Card start-up: controller defaults, converter defaults, board ids, the card
// table, and the start failures.
#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/PoolStats.h"
#include "platform/kernel/host/SystemThreads.h"
#include "platform/portcls/host/PortClsInspect.h"

namespace krv5test {
namespace {

using sim::Block;

TEST_F(CardTest, StartProgramsTheControllerDefaultsInOrder)
{
    SimulatedCard& card = AddCard();
    // Recording must be switched on before the start so that every port access of the start-up
    // lands in the log.
    card.Board().RecordAccesses(true);
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);

    // Only the writes are compared; Writes filters out the other accesses.
    const std::vector<sim::PortAccess> writes = Writes(card.Board().TakeAccessLog());
    const struct {
        Block block;
        uint32_t offset;
        uint32_t value;
    } expected[] = {
        {Block::Controller, 0x04, 0x0B}, {Block::Controller, 0x05, 0x80}, {Block::Controller, 0x06, 0xF9},
        {Block::Controller, 0x07, 0x83}, {Block::Multitrack, 0x1A, 0x00}, {Block::Multitrack, 0x00, 0x00},
        {Block::Multitrack, 0x03, 0xFF}, {Block::Controller, 0x02, 0x00}, {Block::Controller, 0x01, 0xFE},
    };
    // Writes before the first byte write to controller offset 0x04 are skipped. From there the
    // nine writes must follow in exactly this order, with no other write in between.
    size_t first = 0;
    while (first < writes.size() && !(writes[first].block == Block::Controller && writes[first].offset == 0x04)) {
        ++first;
    }
    // Guards the indexing below: the test fails if fewer than nine writes remain after the match,
    // including when no match is found and first equals writes.size().
    ASSERT_LE(first + std::size(expected), writes.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[first + i].block, expected[i].block);
        EXPECT_EQ(writes[first + i].offset, expected[i].offset);
        // Every one of these writes is a single byte wide.
        EXPECT_EQ(writes[first + i].width, 1u);
        EXPECT_EQ(writes[first + i].value, expected[i].value);
    }
}

TEST_F(CardTest, StartLeavesTheControllerRegistersAtTheirDefaults)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const sim::Envy24htBoard& board = Board();

    // These are the values left after the whole start, not the sequence. Controller offset 0x07
    // therefore reads 0x03 here, although the sequence test sees 0x83 written to it.
    EXPECT_EQ(ControllerByte(board, 0x01), 0xFE);
    EXPECT_EQ(ControllerByte(board, 0x04), 0x0B);
    EXPECT_EQ(ControllerByte(board, 0x05), 0x80);
    EXPECT_EQ(ControllerByte(board, 0x06), 0xF9);
    EXPECT_EQ(ControllerByte(board, 0x07), 0x03) << "S/PDIF output off";
    EXPECT_EQ(ControllerByte(board, 0x16), 0x00);
    EXPECT_EQ(ControllerByte(board, 0x17), 0x00);
    EXPECT_EQ(ControllerByte(board, 0x1F), 0x00);
    EXPECT_EQ(ControllerByte(board, 0x18), 0xFF);
    EXPECT_EQ(ControllerByte(board, 0x19), 0xFF);
    EXPECT_EQ(ControllerByte(board, 0x1A), 0xDF);

    EXPECT_EQ(MultitrackByte(board, 0x01), 8) << "44100 Hz";
    EXPECT_EQ(MultitrackByte(board, 0x02) & 0x08, 0);
    EXPECT_EQ(MultitrackByte(board, 0x03), 0xFF);
    EXPECT_EQ(MultitrackByte(board, 0x1A), 0x00);
    EXPECT_EQ(MultitrackByte(board, 0x2C) & 0x3F, 0) << "S/PDIF source 2";
    EXPECT_EQ(MultitrackByte(board, 0x3C) & 0x0F, 0);
}

TEST_F(CardTest, StartLeavesTheGpioLinesIdle)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // GpioLevels gives one bit per line, with line n at bit n.
    const uint32_t levels = Board().GpioLevels();
    const struct {
        unsigned line;
        bool high;
    } expected[] = {
        {8, false},  {9, false},  {10, false}, {11, false}, // AC'97 strobes
        {12, true},                                         // codec deselected
        {14, false},                                        // front jack 0
        {16, true},  {17, true},  {19, false},              // AC'97 reset released, serial idle
        {20, true},                                         // codec out of reset
        {22, true},                                         // receiver deselected
    };
    for (const auto& line : expected) {
        // The line's bit is shifted down to bit 0 and compared with the expected level.
        EXPECT_EQ((levels >> line.line) & 1, line.high ? 1u : 0u) << "line " << line.line;
    }
}

TEST_F(CardTest, StartProgramsEveryConverter)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const sim::Envy24htBoard& board = Board();
    // Garbled serial transfers are checked first, since a garbled transfer would make the register
    // values below meaningless.
    EXPECT_EQ(board.MalformedTransfers(), 0u) << testing::PrintToString(board.MalformedTransferLog());

    const sim::DacAdcCodecState codec = board.DacAdcCodec();
    EXPECT_FALSE(codec.inReset);
    // All ten DAC registers, 0 through 9, must have been written and must hold level 127.
    for (unsigned reg = 0; reg <= 9; ++reg) {
        EXPECT_TRUE(codec.written[reg]) << "DAC register " << reg;
        EXPECT_EQ(codec.registers[reg], DacLevel(127)) << "DAC register " << reg;
    }
    EXPECT_EQ(codec.registers[0x18], 0x00);
    EXPECT_EQ(codec.registers[0x1B], 0x44) << "sixth record input selected";
    EXPECT_EQ(codec.registers[0x19], 0) << "the sixth input's gain was never set";
    EXPECT_EQ(codec.registers[0x1A], 0);
    EXPECT_EQ(codec.registers[0x1C], 0x0B);
    EXPECT_EQ(codec.registers[0x1D], 0x09);

    const sim::SpdifReceiverState receiver = board.SpdifReceiver();
    EXPECT_EQ(receiver.registers[1], 0x80);
    EXPECT_EQ(receiver.registers[2], 0x01);
    EXPECT_EQ(receiver.registers[4], 0x41);
    EXPECT_EQ(receiver.registers[6], 0x05);

    const sim::Ac97CodecState ac97 = board.Ac97Codec();
    EXPECT_TRUE(ac97.written[0x02]);
    EXPECT_EQ(ac97.registers[0x02], 0x0000) << "master";
    // The four AC'97 line registers hold 0x0808, while master was written as 0x0000.
    for (const unsigned reg : {0x12u, 0x16u, 0x10u, 0x0Eu}) {
        EXPECT_EQ(ac97.registers[reg], 0x0808) << "AC'97 register " << reg;
    }
    EXPECT_GE(ac97.resetPulses, 2u);
}

// Runs the same start checks once for each board id listed in INSTANTIATE_TEST_SUITE_P below.
class BoardIdTest : public CardTest, public testing::WithParamInterface<uint16_t> {};

TEST_P(BoardIdTest, AnyBoardIdStartsAlike)
{
    sim::BoardConfig config;
    config.boardId = GetParam();
    ASSERT_EQ(PlugCard(config), STATUS_SUCCESS);

    // The hardware object's ssid is the board id that the simulated board reports.
    EXPECT_EQ(Hardware().ssid, GetParam());
    EXPECT_EQ(g_Adapters.count, 1u);
    EXPECT_EQ(ControllerByte(Board(), 0x04), 0x0B);
    EXPECT_EQ(DacRegister(Board(), 6), DacLevel(127)) << "back surround is programmed on every model";
    EXPECT_EQ(DacRegister(Board(), 7), DacLevel(127));
}

// 0x1234 is an id the driver has no model for, just as TopologyTest treats it.
INSTANTIATE_TEST_SUITE_P(Models, BoardIdTest, testing::Values(0x1145, 0x1147, 0x1234));

TEST_F(CardTest, AFifthCardStartsButIsNotListed)
{
    // Five cards are plugged, one more than g_Adapters lists.
    for (int card = 0; card < 5; ++card) {
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS) << "card " << card;
    }

    EXPECT_EQ(g_Adapters.count, 4u);
    // current still points at the first card's adapter after all five starts.
    EXPECT_EQ(g_Adapters.current, g_Adapters.entries[0]);
    for (size_t index = 0; index < 4; ++index) {
        // Each listed card gets its own level, 10 to 13, so a DAC showing 10 + index proves that
        // entry index belongs to board index.
        Hardware(index).SetOutVolume(OUT_FRONT, 10 + index, STEREO_SET_BOTH);
    }
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(DacRegister(Board(index), 0), DacLevel(10 + index)) << "entries are in start order";
    }

    // The unlisted fifth card is still fully set up: its converters and controller are programmed,
    // power management is registered and it has its own system thread, making five live threads.
    EXPECT_EQ(DacRegister(Board(4), 0), DacLevel(127)) << "the fifth card is programmed";
    EXPECT_EQ(ControllerByte(Board(4), 0x01), 0xFE);
    EXPECT_NE(portcls::RegisteredPowerManagement(Card(4).FunctionalDevice()), nullptr);
    EXPECT_EQ(kernel::LiveSystemThreadCount(), 5u);
}

TEST_F(CardTest, AStopAndStartOfTheSameBoardGarblesNoTransfer)
{
    SimulatedCard& card = AddCard();
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);
    Hardware().SetOutVolume(OUT_FRONT, 0x30, STEREO_SET_BOTH);
    ASSERT_EQ(StopCard(card), STATUS_SUCCESS);

    // The board keeps the lines the first driver left; the new one starts from them.
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);

    // MalformedTransfers counts across both starts, so a transfer garbled by the restart fails
    // here.
    const sim::Envy24htBoard& board = card.Board();
    EXPECT_EQ(board.MalformedTransfers(), 0u) << testing::PrintToString(board.MalformedTransferLog());
    EXPECT_EQ(ReceiverRegister(board, 2), 0x01) << "the receiver took the start-up's input selection";
    EXPECT_EQ(DacRegister(board, 0), DacLevel(0x30)) << "the saved volume reached the DAC";
}

TEST_F(CardTest, AnI2cPortThatNeverGetsReadyFailsStartInBoundedTime)
{
    // Outstanding allocations under both pool tags are recorded before the card exists, so the
    // counts after the failed start can be compared with them.
    const size_t objectsBefore = kernel::OutstandingPoolAllocations('PcCr');
    const size_t allocationsBefore = kernel::OutstandingPoolAllocations('PcNw');
    sim::BoardConfig config;
    config.i2cNeverReady = true;
    SimulatedCard& card = AddCard(config);
    // Start time on the virtual clock. The wait for the I2C port advances this clock, so elapsed
    // measures how long the driver waited.
    const ULONGLONG startedAt = kernel::Now();

    EXPECT_EQ(StartCard(card), STATUS_IO_TIMEOUT);

    const ULONGLONG elapsed = kernel::Now() - startedAt;
    // The elapsed time must fall in [10 ms, 50 ms): the driver waits for a while, but a port that
    // never becomes ready cannot hold up the start for long.
    EXPECT_GE(elapsed, 10 * kernel::kTicksPerMillisecond);
    EXPECT_LT(elapsed, 50 * kernel::kTicksPerMillisecond);
    // A failed start leaves nothing behind: no table entry, no subdevice, no power registration,
    // no thread and no pool allocation.
    EXPECT_EQ(g_Adapters.count, 0u);
    EXPECT_EQ(g_Adapters.current, nullptr);
    EXPECT_TRUE(portcls::RegisteredSubdevices(card.FunctionalDevice()).empty());
    EXPECT_EQ(portcls::RegisteredPowerManagement(card.FunctionalDevice()), nullptr);
    EXPECT_EQ(kernel::LiveSystemThreadCount(), 0u);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcCr'), objectsBefore) << "the adapter is freed";
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcNw'), allocationsBefore) << "its hardware object too";
}

TEST_F(CardTest, OnePortRangeIsAConfigurationErrorAndTouchesNoPort)
{
    SimulatedCard& card = AddCard();
    card.Board().RecordAccesses(true);

    // Resources(1) hands only the controller range; the start refuses it before touching any port,
    // as the empty access log shows.
    EXPECT_EQ(StartCard(card, 1), STATUS_DEVICE_CONFIGURATION_ERROR);

    EXPECT_TRUE(card.Board().TakeAccessLog().empty());
    EXPECT_EQ(g_Adapters.count, 0u);
}

TEST_F(CardTest, EachCardRunsOneSystemThreadAtPriority16)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // Waiting until both threads are blocked ensures that both exist before they are listed.
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());

    const std::vector<PKTHREAD> threads = kernel::LiveSystemThreads();
    ASSERT_EQ(threads.size(), 2u);
    for (const PKTHREAD thread : threads) {
        // Each card's thread must run at priority 16.
        EXPECT_EQ(KeQueryPriorityThread(thread), 16);
    }
}

} // namespace
} // namespace krv5test
