/*
 * Tests how the board decodes the serial transfers the driver sends over GPIO to the DAC/ADC
 * codec, the S/PDIF receiver and the AC'97 codec. DriverGpio turns each step list into line
 * changes on the board, and each chip's state then shows stored registers, written flags and
 * counters. Malformed cases check that a bad or overlapping transfer is counted, described in the
 * log and never stored. The interleaving suites run two transfers step by step, or one inserted at
 * every point of another, and require each result to be either what running them in sequence gives
 * or flagged.
 */
#include "sim/envy24ht/Envy24htBoard.h"
#include "sim/envy24ht/tests/DriverGpio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sim::test {
namespace {

// Joins the log entries one per line, so failed checks can print the whole log.
std::string LogText(const Envy24htBoard& board)
{
    std::string text;
    for (const std::string& entry : board.MalformedTransferLog()) {
        text += entry + "\n";
    }
    return text;
}

template <size_t N>
unsigned CountWritten(const bool (&written)[N])
{
    return static_cast<unsigned>(std::count(std::begin(written), std::end(written), true));
}

// A board whose port the driver has set up: selects idle high, codec out of reset,
// AC'97 interface reset line high.
class Converters : public testing::Test {
protected:
    void SetUp() override
    {
        gpio.SetUpPort();
        gpio.Run({SetLine(line::kCodecSelect, true), SetLine(line::kReceiverSelect, true),
                  SetLine(line::kCodecReset, true), SetLine(line::kAc97Reset, true)});
        // Setting up must not itself produce a malformed transfer, or the counts below would be
        // off.
        ASSERT_EQ(board.MalformedTransfers(), 0u);
    }

    // Sums the written flags of all three chips; malformed cases require the sum to stay zero.
    unsigned WrittenAnywhere() const
    {
        return CountWritten(board.DacAdcCodec().written) +
               CountWritten(board.SpdifReceiver().written) + CountWritten(board.Ac97Codec().written);
    }

    Envy24htBoard board;
    DriverGpio gpio{board};
};

TEST(StartUp, TheDriversStartUpSequenceReachesEveryConverterCleanly)
{
    Envy24htBoard board;
    DriverGpio gpio(board);
    // Controller defaults: a receiver frame, whose serial bits make lines 16 to 23
    // outputs, and the front jack while lines 0 to 15 are still inputs. The
    // receiver's select has been low since power-on; the codec is held in reset.
    gpio.Run(ReceiverFrame(2, 0x01));
    gpio.Run(SetLine(line::kFrontJack, false));
    // Port set-up with its interface reset pulse.
    gpio.SetUpPort();
    // The two pulses here and below give the two reset pulses expected at the end.
    gpio.Run(Ac97ResetPulse());
    gpio.Run(GpioStep{0, 0});
    // AC'97 codec.
    gpio.Run(Ac97ResetPulse());
    gpio.Run(Ac97Write(0x02, 0x0000));
    for (const uint8_t reg : {0x0E, 0x10, 0x16, 0x12, 0x0E, 0x10, 0x16, 0x12}) {
        gpio.Run(Ac97Write(reg, 0x0808));
    }
    // DAC/ADC codec out of reset, then its registers.
    gpio.Run({SetLine(line::kCodecReset, false), SetLine(line::kCodecSelect, true),
              SetLine(line::kCodecReset, true)});
    // Register 0x1B is written twice, first 0 and then 0x44. That makes 8 words but only 7 written
    // registers, with the later value kept.
    const unsigned codecWords[][2] = {{0x18, 0}, {0x1B, 0}, {0x1C, 0x0B}, {0x1D, 0x09},
                                      {8, 0x1FF}, {0, 0x1FF}, {1, 0x1FF}, {0x1B, 0x44}};
    for (const auto& [reg, value] : codecWords) {
        gpio.Run(CodecWord(reg, value));
    }
    // S/PDIF receiver: select high then low, then its frames.
    gpio.Run({SetLine(line::kReceiverSelect, true), SetLine(line::kReceiverSelect, false)});
    const uint8_t frames[][2] = {{1, 0x80}, {2, 0x01}, {4, 0x41}, {6, 0x05}};
    for (const auto& [reg, value] : frames) {
        gpio.Run(ReceiverFrame(reg, value));
    }

    EXPECT_EQ(board.MalformedTransfers(), 0u) << LogText(board);
    const DacAdcCodecState codec = board.DacAdcCodec();
    EXPECT_FALSE(codec.inReset);
    EXPECT_EQ(codec.wordsReceived, 8u);
    EXPECT_EQ(CountWritten(codec.written), 7u);
    EXPECT_EQ(codec.registers[0x1C], 0x0B);
    EXPECT_EQ(codec.registers[0x1B], 0x44);
    EXPECT_EQ(codec.registers[8], 0x1FF);
    const SpdifReceiverState receiver = board.SpdifReceiver();
    EXPECT_EQ(receiver.framesReceived, 5u);
    EXPECT_EQ(receiver.registers[2], 0x01);
    EXPECT_EQ(receiver.registers[1], 0x80);
    EXPECT_EQ(receiver.registers[6], 0x05);
    const Ac97CodecState ac97 = board.Ac97Codec();
    // One write to 0x02 plus eight to four registers gives 9 writes and 5 written registers, 0x12
    // ending at 0x0808.
    EXPECT_EQ(ac97.writes, 9u);
    EXPECT_EQ(ac97.resetPulses, 2u);
    EXPECT_TRUE(ac97.written[0x02]);
    EXPECT_EQ(ac97.registers[0x12], 0x0808);
    EXPECT_EQ(CountWritten(ac97.written), 5u);
}

TEST_F(Converters, CodecStoresEachWordsValueByRegister)
{
    // A select pulse with no clocked bits is neither a word nor malformed, so only the four words
    // below are counted.
    gpio.Run(SerialTransfer(line::kCodecSelect, 0, 0));  // a select pulse moves nothing
    const unsigned words[][2] = {{0x00, 0x1FF}, {0x1B, 0x022}, {0x7F, 0x155}, {0x08, 0x100}};
    for (const auto& [reg, value] : words) {
        gpio.Run(CodecWord(reg, value));
    }
    const DacAdcCodecState codec = board.DacAdcCodec();
    for (const auto& [reg, value] : words) {
        EXPECT_TRUE(codec.written[reg]);
        EXPECT_EQ(codec.registers[reg], value) << "register " << reg;
    }
    EXPECT_EQ(codec.wordsReceived, 4u);
    EXPECT_EQ(board.MalformedTransfers(), 0u) << LogText(board);
}

TEST_F(Converters, ReceiverStoresFramesAndCountsAddressOnlyFrames)
{
    gpio.Run(ReceiverFrame(0x04, 0x41));
    // The chip address followed by register 7 only sets the pointer: it counts as a frame and as
    // an address-only frame but leaves register 7 unwritten.
    gpio.Run(SerialTransfer(line::kReceiverSelect, 0x2007, 16));
    // Register 0xFF is the top of the byte range.
    gpio.Run(ReceiverFrame(0xFF, 0x99));
    const SpdifReceiverState receiver = board.SpdifReceiver();
    EXPECT_EQ(receiver.registers[0x04], 0x41);
    EXPECT_EQ(receiver.registers[0xFF], 0x99);
    EXPECT_FALSE(receiver.written[0x07]);
    EXPECT_EQ(CountWritten(receiver.written), 2u);
    EXPECT_EQ(receiver.framesReceived, 3u);
    EXPECT_EQ(receiver.addressOnlyFrames, 1u);
    EXPECT_EQ(board.MalformedTransfers(), 0u) << LogText(board);
}

TEST_F(Converters, Ac97WritesStoreTheLatchedValue)
{
    gpio.Run(Ac97Write(0x02, 0x0000));
    gpio.Run(Ac97Write(0x7E, 0xA5C3));
    gpio.Run(Ac97Write(0x12, 0x8000));
    // The second write to 0x12 replaces the first: four writes land in three registers.
    gpio.Run(Ac97Write(0x12, 0x0808));
    const Ac97CodecState ac97 = board.Ac97Codec();
    EXPECT_EQ(ac97.registers[0x7E], 0xA5C3);
    EXPECT_EQ(ac97.registers[0x12], 0x0808);
    EXPECT_EQ(CountWritten(ac97.written), 3u);
    EXPECT_EQ(ac97.writes, 4u);
    EXPECT_EQ(board.MalformedTransfers(), 0u) << LogText(board);
}

struct MalformedCase {
    const char* name;
    Steps steps;
    unsigned count;
    // Every piece must appear somewhere in the log; the order and the rest of the text are free.
    std::vector<std::string> expected;  // pieces of the log text
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedTransfers : public Converters, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedTransfers, AreCountedDescribedAndNotStored)
{
    // Each case must raise the count to exactly its number, log every piece and store nothing in
    // any chip.
    gpio.Run(GetParam().steps);
    EXPECT_EQ(board.MalformedTransfers(), GetParam().count) << LogText(board);
    for (const std::string& piece : GetParam().expected) {
        EXPECT_NE(LogText(board).find(piece), std::string::npos) << piece << "\n" << LogText(board);
    }
    EXPECT_EQ(WrittenAnywhere(), 0u);
}

// Both selects go low together while 16 bits are clocked. The data alternates from 0, giving
// 0x5555, and each chip logs the overlap, which makes two entries.
Steps BothSelectedTransfer()
{
    Steps steps = SerialData(false);
    steps.push_back(SetLine(line::kCodecSelect, false));
    steps.push_back(SetLine(line::kReceiverSelect, false));
    for (int i = 0; i < 16; ++i) {
        steps.push_back(SetLine(line::kSerialClock, false));
        Append(steps, SerialData(i % 2));
        steps.push_back(SetLine(line::kSerialClock, true));
    }
    steps.push_back(SetLine(line::kSerialClock, false));
    steps.push_back(SetLine(line::kCodecSelect, true));
    steps.push_back(SetLine(line::kReceiverSelect, true));
    return steps;
}

// Clocks with every select high; the case expects one log entry for all 16 pulses.
Steps ClockPulses(int count)
{
    Steps steps;
    for (int i = 0; i < count; ++i) {
        steps.push_back(SetLine(line::kSerialClock, true));
        steps.push_back(SetLine(line::kSerialClock, false));
    }
    return steps;
}

Steps Concat(std::initializer_list<Steps> parts)
{
    Steps steps;
    for (const Steps& part : parts) {
        Append(steps, part);
    }
    return steps;
}

// A pulse on the execute line alone, used to run a write with whatever is latched.
Steps Execute()
{
    return {SetLine(line::kAc97Execute, true), SetLine(line::kAc97Execute, false)};
}

INSTANTIATE_TEST_SUITE_P(
    Board, MalformedTransfers,
    testing::Values(
        MalformedCase{"Codec15Bits", SerialTransfer(line::kCodecSelect, 0x3A05, 15), 1,
                      {"DAC/ADC codec: 15 bits 0x3A05", "a word has 16 bits"}},
        MalformedCase{"Codec17Bits", SerialTransfer(line::kCodecSelect, 0x13A05, 17), 1,
                      {"DAC/ADC codec: 17 bits 0x13A05"}},
        MalformedCase{"Receiver23Bits", SerialTransfer(line::kReceiverSelect, 0x200141, 23), 1,
                      {"S/PDIF receiver: 23 bits", "a frame has 24 bits"}},
        MalformedCase{"Receiver25Bits", SerialTransfer(line::kReceiverSelect, 0x0400141, 25), 1,
                      {"S/PDIF receiver: 25 bits"}},
        MalformedCase{"ReceiverWrongChipAddress", SerialTransfer(line::kReceiverSelect, 0x210180, 24),
                      1, {"first byte 0x21 is not the chip address 0x20"}},
        MalformedCase{"ReceiverAddressOnlyWrongChip", SerialTransfer(line::kReceiverSelect, 0x4001, 16),
                      1, {"S/PDIF receiver: 16 bits 0x4001: first byte 0x40"}},
        MalformedCase{"BothSelectsLow", BothSelectedTransfer(), 2,
                      {"DAC/ADC codec: 16 bits 0x5555: overlapped a transfer to the S/PDIF receiver",
                       "S/PDIF receiver: 16 bits 0x5555: overlapped a transfer to the DAC/ADC codec"}},
        MalformedCase{"ClockWithNoChipSelected", ClockPulses(16), 1,
                      {"serial link: clock pulse that no chip takes"}},
        MalformedCase{"Ac97ExecuteAlone", Execute(), 1,
                      {"AC'97 codec: write executed with nothing latched",
                       "no register index latched; no low byte latched; no high byte latched"}},
        MalformedCase{"Ac97MissingHighByte",
                      Concat({{{0, 0xF00}}, Ac97Latch(0x10, line::kAc97LatchIndex),
                              Ac97Latch(0x08, line::kAc97LatchLow), Execute()}),
                      1, {"no high byte latched"}},
        MalformedCase{"Ac97IndexLatchedTwice",
                      Concat({Ac97Latch(0x10, line::kAc97LatchIndex), Ac97Write(0x12, 0x0101)}), 1,
                      {"register index latched 2 times"}},
        MalformedCase{"Ac97OddRegister", Ac97Write(0x11, 0x0000), 1, {"no register 0x11"}},
        MalformedCase{"Ac97RegisterBeyondTheCodec", Ac97Write(0x80, 0x0000), 1, {"no register 0x80"}},
        MalformedCase{"Ac97ResetWithAWriteHalfLatched",
                      Concat({Ac97Latch(0x10, line::kAc97LatchIndex), Ac97ResetPulse(),
                              Ac97Latch(0x08, line::kAc97LatchLow),
                              Ac97Latch(0x08, line::kAc97LatchHigh), Execute()}),
                      2, {"interface reset with a write half latched (register index 0x10)",
                          "no register index latched"}}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(Converters, CodecResetClearsRegistersAndRefusesWords)
{
    gpio.Run(CodecWord(0x1C, 0x0B));
    gpio.Run(SetLine(line::kCodecReset, false));
    DacAdcCodecState codec = board.DacAdcCodec();
    EXPECT_TRUE(codec.inReset);
    // Reset clears the registers and written flags, but wordsReceived keeps counting, as the 2 at
    // the end shows.
    EXPECT_FALSE(codec.written[0x1C]);
    EXPECT_EQ(codec.registers[0x1C], 0);

    // A codec held in reset takes no bits.
    gpio.Run(CodecWord(0x1D, 0x09));
    EXPECT_EQ(board.MalformedTransfers(), 1u);
    EXPECT_NE(LogText(board).find("held in reset"), std::string::npos) << LogText(board);

    // Reset after 3 bits: those are lost, and the remaining 13 make no word.
    gpio.Run(SetLine(line::kCodecReset, true));
    const Steps word = CodecWord(0x1D, 0x09);
    gpio.Run(Steps(word.begin(), word.begin() + 20));
    gpio.Run({SetLine(line::kCodecReset, false), SetLine(line::kCodecReset, true)});
    gpio.Run(Steps(word.begin() + 20, word.end()));
    EXPECT_EQ(board.MalformedTransfers(), 3u) << LogText(board);
    // The three bits clocked before the reset are reported with their value.
    EXPECT_NE(LogText(board).find("DAC/ADC codec: 3 bits 0x1: the chip was reset during the transfer"),
              std::string::npos)
        << LogText(board);

    gpio.Run(CodecWord(0x1D, 0x09));
    codec = board.DacAdcCodec();
    EXPECT_FALSE(codec.inReset);
    EXPECT_EQ(codec.registers[0x1D], 0x09);
    EXPECT_EQ(codec.wordsReceived, 2u);
}

TEST_F(Converters, TransfersOnDisjointLinesMayInterleave)
{
    // The AC'97 lines and the serial lines of the codec and receiver are separate, so alternating
    // their steps corrupts neither transfer.
    gpio.RunAlternating(Ac97Write(0x10, 0x1F1F), CodecWord(0x02, 0x17F));
    gpio.RunAlternating(ReceiverFrame(0x02, 0x00), Ac97Write(0x0E, 0x8000));
    EXPECT_EQ(board.MalformedTransfers(), 0u) << LogText(board);
    EXPECT_EQ(board.Ac97Codec().registers[0x10], 0x1F1F);
    EXPECT_EQ(board.Ac97Codec().registers[0x0E], 0x8000);
    EXPECT_EQ(board.DacAdcCodec().registers[0x02], 0x17F);
    EXPECT_TRUE(board.SpdifReceiver().written[0x02]);
}

struct Interleaving {
    const char* name;
    Steps a;
    Steps b;
};

void PrintTo(const Interleaving& c, std::ostream* os)
{
    *os << c.name;
}

class Interleavings : public testing::TestWithParam<Interleaving> {};

// Two threads' transfers sharing the lines, one step each in turn, are flagged.
TEST_P(Interleavings, StepByStepIsFlaggedForBoth)
{
    Envy24htBoard board;
    DriverGpio gpio(board);
    gpio.SetUpPort();
    gpio.Run({SetLine(line::kCodecSelect, true), SetLine(line::kReceiverSelect, true),
              SetLine(line::kCodecReset, true)});
    gpio.RunAlternating(GetParam().a, GetParam().b);
    EXPECT_GE(board.MalformedTransfers(), 1u);
    EXPECT_EQ(CountWritten(board.DacAdcCodec().written) + CountWritten(board.Ac97Codec().written) +
                  CountWritten(board.SpdifReceiver().written),
              0u)
        << LogText(board);
}

// One thread's transfer run whole at each point of another's: either both land
// as written and nothing is flagged, or the board flags the mix.
TEST_P(Interleavings, WholeTransferInsertedAnywhereIsCleanOrFlagged)
{
    const Steps& a = GetParam().a;
    unsigned clean = 0;
    unsigned flagged = 0;
    // Insert positions run from before a's first step to after its last, a.size() + 1 runs. Each
    // run starts from a freshly set-up board.
    for (size_t at = 0; at <= a.size(); ++at) {
        Envy24htBoard board;
        DriverGpio gpio(board);
        gpio.SetUpPort();
        gpio.Run({SetLine(line::kCodecSelect, true), SetLine(line::kReceiverSelect, true),
                  SetLine(line::kCodecReset, true)});
        Envy24htBoard reference;
        DriverGpio referenceGpio(reference);
        referenceGpio.SetUpPort();
        referenceGpio.Run({SetLine(line::kCodecSelect, true), SetLine(line::kReceiverSelect, true),
                           SetLine(line::kCodecReset, true)});
        // The reference runs b and then a whole. Any clean insertion must end with the same
        // registers and total count.
        referenceGpio.Run(GetParam().b);
        referenceGpio.Run(a);

        gpio.RunWithInsert(a, GetParam().b, at);
        if (board.MalformedTransfers() != 0) {
            ++flagged;
            continue;
        }
        ++clean;
        const DacAdcCodecState codec = board.DacAdcCodec();
        const DacAdcCodecState expectedCodec = reference.DacAdcCodec();
        const Ac97CodecState ac97 = board.Ac97Codec();
        const Ac97CodecState expectedAc97 = reference.Ac97Codec();
        EXPECT_TRUE(std::equal(std::begin(codec.registers), std::end(codec.registers),
                               std::begin(expectedCodec.registers)))
            << "inserted at step " << at;
        EXPECT_TRUE(std::equal(std::begin(ac97.registers), std::end(ac97.registers),
                               std::begin(expectedAc97.registers)))
            << "inserted at step " << at;
        // The counts are compared summed, since b and a may be for different chips.
        EXPECT_EQ(codec.wordsReceived + ac97.writes, expectedCodec.wordsReceived + expectedAc97.writes)
            << "inserted at step " << at;
    }
    // Inserting at either end is expected to be clean, and some point inside a transfer is
    // expected to be flagged.
    EXPECT_GT(clean, 0u);
    EXPECT_GT(flagged, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Board, Interleavings,
    testing::Values(Interleaving{"TwoCodecWords", CodecWord(0x00, 0x1FF), CodecWord(0x1B, 0x022)},
                    Interleaving{"CodecWordAndReceiverFrame", CodecWord(0x04, 0x1A5),
                                 ReceiverFrame(0x02, 0x01)},
                    Interleaving{"TwoAc97Writes", Ac97Write(0x10, 0x2A1B), Ac97Write(0x18, 0x0C3D)}),
    [](const testing::TestParamInfo<Interleaving>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sim::test
