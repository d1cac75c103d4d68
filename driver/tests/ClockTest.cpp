// Sample rate, clock source, S/PDIF output word, routing, front jack and digital
// input selection as the board sees them.
#include "driver/tests/CardFixture.h"

namespace krv5test {
namespace {

// The bit these tests set in the S/PDIF configuration to turn the output on; controller byte 0x07
// then shows bit 0x80.
constexpr ULONG SPDIF_OUT_ON = 0x10000;

// Each test starts with one plugged card, so Hardware() and Board() both refer to slot 0; after
// start-up the rate is 44100 Hz, rate code 8.
class ClockTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    }

    uint8_t RateCode() { return MultitrackByte(Board(), MT_RATE); }
    bool Format192k() { return (MultitrackByte(Board(), MT_FORMAT) & MT_FORMAT_192K) != 0; }
    uint16_t SpdifWord()
    {
        // The S/PDIF output word is the multitrack byte at offset 0x3C, the low half, joined with
        // the byte at 0x3D, the high half.
        return static_cast<uint16_t>(MultitrackByte(Board(), 0x3C) | MultitrackByte(Board(), 0x3D) << 8);
    }
    size_t WritesDuring(void (*action)(CHardware&))
    {
        // Recording is on only around the action, so the count holds just the writes that the call
        // itself made.
        Board().RecordAccesses(true);
        action(Hardware());
        Board().RecordAccesses(false);
        return Writes(Board().TakeAccessLog()).size();
    }
};

struct RateCase {
    ULONG hz;
    uint8_t code;
};

// Each rate SetSampleRate must accept, paired with the multitrack rate code it programs; only
// 192000 Hz also sets the 192k format bit.
constexpr RateCase RATE_CODES[] = {
    {8000, 6},   {9600, 3},   {11025, 10}, {12000, 2},  {16000, 5},  {22050, 9},   {24000, 1},   {32000, 4},
    {44100, 8},  {48000, 0},  {64000, 15}, {88200, 11}, {96000, 7},  {176400, 12}, {192000, 14},
};

TEST_F(ClockTest, EveryRateOfTheTableIsProgrammed)
{
    for (const RateCase& rate : RATE_CODES) {
        SCOPED_TRACE(rate.hz);
        EXPECT_EQ(Hardware().SetSampleRate(rate.hz), STATUS_SUCCESS);
        EXPECT_EQ(RateCode(), rate.code);
        EXPECT_EQ(Format192k(), rate.hz == 192000);
        EXPECT_EQ(Hardware().currentRate, rate.hz);
    }
}

TEST_F(ClockTest, AnUnknownRateIsRefusedAndNotProgrammed)
{
    EXPECT_EQ(Hardware().SetSampleRate(12345), STATUS_INVALID_PARAMETER);
    // A refused rate leaves the start-up rate of 44100 Hz and its code 8 in place.
    EXPECT_EQ(RateCode(), 8);
    EXPECT_EQ(Hardware().currentRate, 44100u);
}

TEST_F(ClockTest, WithTheSpdifOutputOnTheChannelStatusFollowsTheRate)
{
    Hardware().SetSpdifConfig(SPDIF_OUT_ON);
    EXPECT_EQ(ControllerByte(Board(), 0x07) & 0x80, 0x80);

    const struct {
        ULONG hz;
        NTSTATUS status;
        uint16_t word;
        uint8_t code;
    } cases[] = {
        {32000, STATUS_SUCCESS, 0x3000, 4},           {44100, STATUS_SUCCESS, 0x0000, 8},
        {48000, STATUS_SUCCESS, 0x2000, 0},           {88200, STATUS_SUCCESS, 0x4000, 11},
        {96000, STATUS_SUCCESS, 0x5000, 7},           {176400, STATUS_SUCCESS, 0x6000, 12},
        {192000, STATUS_SUCCESS, 0x6000, 14},
        // Not a rate the output can flag: the converters run at it all the same.
        {64000, STATUS_INVALID_PARAMETER, 0x0000, 15}, {22050, STATUS_INVALID_PARAMETER, 0x0000, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        // Each case starts from 48000 Hz with the output word forced to 0xFFFF, so a case that did
        // not rewrite the word would still read 0xFFFF.
        Hardware().SetSampleRate(48000);
        Hardware().WriteRegister(MULTITRACK_BLOCK, 0x3C, 0xFFFF, 2);
        EXPECT_EQ(Hardware().SetSampleRate(c.hz), c.status);
        EXPECT_EQ(SpdifWord(), c.word);
        EXPECT_EQ(RateCode(), c.code);
        // currentRate moves only on success: 64000 Hz is refused yet rate code 15 reaches the
        // register, and currentRate stays at 48000.
        EXPECT_EQ(Hardware().currentRate, c.status == STATUS_SUCCESS ? c.hz : 48000u);
    }
}

TEST_F(ClockTest, APassThroughStreamKeepsTheOutputWordForCompressedData)
{
    Hardware().SetSpdifConfig(SPDIF_OUT_ON);
    // With pass-through active, 96000 Hz gives the output word 0xA002 rather than the 0x5000 that
    // PCM gets.
    Hardware().passThroughActive = TRUE;

    EXPECT_EQ(Hardware().SetSampleRate(96000), STATUS_SUCCESS);
    EXPECT_EQ(SpdifWord(), 0xA002);
    EXPECT_EQ(RateCode(), 7);
}

TEST_F(ClockTest, WithTheSpdifInputAsClockOnlyItsRateIsAccepted)
{
    Hardware().SetClockSource(1);
    EXPECT_EQ(RateCode() & MT_RATE_SPDIF_MASTER, MT_RATE_SPDIF_MASTER);
    // Stands in for the measured input rate; while the S/PDIF input is the clock it is the only
    // rate accepted.
    Hardware().externalRate = 48000;

    // Even the accepted rate makes no board write; the refused 44100 leaves currentRate at its
    // start-up value.
    EXPECT_EQ(WritesDuring([](CHardware& hw) { EXPECT_EQ(hw.SetSampleRate(48000), STATUS_SUCCESS); }), 0u);
    EXPECT_EQ(WritesDuring([](CHardware& hw) { EXPECT_EQ(hw.SetSampleRate(44100), STATUS_UNSUCCESSFUL); }), 0u);
    EXPECT_EQ(Hardware().currentRate, 44100u);
}

TEST_F(ClockTest, ALockedRateAcceptsOnlyItself)
{
    // Set directly on the hardware object; the current 44100 is then accepted without a write, and
    // 48000 is refused.
    Hardware().rateLocked = TRUE;

    EXPECT_EQ(WritesDuring([](CHardware& hw) { EXPECT_EQ(hw.SetSampleRate(44100), STATUS_SUCCESS); }), 0u);
    EXPECT_EQ(WritesDuring([](CHardware& hw) { EXPECT_EQ(hw.SetSampleRate(48000), STATUS_UNSUCCESSFUL); }), 0u);
}

TEST_F(ClockTest, NoRateChangeWhileAStreamRuns)
{
    const struct {
        ULONG channel;
        LONG stream;
    } streams[] = {{0x01, 0}, {0x80, 1}, {0x02, 2}, {0x04, 3}};
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.channel);
        Hardware().StartDma(stream.channel, DMA_NO_PARTNER, stream.stream, FALSE);
        EXPECT_EQ(Hardware().SetSampleRate(48000), STATUS_UNSUCCESSFUL);
        EXPECT_EQ(RateCode(), 8);
        Hardware().StopDma(stream.channel, DMA_NO_PARTNER, stream.stream);
    }

    // The rate measurement's own record channel is not a stream.
    Hardware().StartDma(0x02, DMA_NO_PARTNER, DMA_NO_STREAM, FALSE);
    EXPECT_EQ(Hardware().SetSampleRate(48000), STATUS_SUCCESS);
}

TEST_F(ClockTest, OnlyTheRatesAnAsioClientMayAskForAreSupported)
{
    for (const RateCase& rate : RATE_CODES) {
        // 64000 and 176400 are in the rate table but are not reported as supported; 0 is refused
        // as well.
        const bool asio = rate.hz != 64000 && rate.hz != 176400;
        EXPECT_EQ(CHardware::IsSupportedSampleRate(rate.hz), asio ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER)
            << rate.hz;
    }
    EXPECT_EQ(CHardware::IsSupportedSampleRate(0), STATUS_INVALID_PARAMETER);
}

TEST_F(ClockTest, TheClockSourceSwitchesTheSpdifMasterBit)
{
    // 192000 Hz comes first, so the 192k format bit is set before the clock switch.
    Hardware().SetSampleRate(192000);
    ASSERT_TRUE(Format192k());

    Hardware().SetClockSource(1);
    // The switch keeps rate code 14 and adds the master bit, but clears the 192k format bit;
    // switching back drops the master bit and keeps code 14.
    EXPECT_EQ(RateCode(), 14 | MT_RATE_SPDIF_MASTER);
    EXPECT_FALSE(Format192k());
    EXPECT_EQ(Hardware().clockSource, 1u);

    Hardware().SetClockSource(0);
    EXPECT_EQ(RateCode(), 14);
    EXPECT_EQ(Hardware().clockSource, 0u);
}

TEST_F(ClockTest, SpdifConfigSetsTheControlBitsAndTheOutputEnable)
{
    // A worked trace: from 0x2005, config 0x0102 gives 0x2102, then config 0x0001 gives 0x2101, so
    // the low byte follows the config while 0x2100 stays set.
    Hardware().WriteRegister(MULTITRACK_BLOCK, 0x3C, 0x2005, 2);

    Hardware().SetSpdifConfig(SPDIF_OUT_ON | 0x0102);
    EXPECT_EQ(SpdifWord(), 0x2102);
    // Bit 0x80 follows the output-on bit; the low bits 0x03 are the same in both states.
    EXPECT_EQ(ControllerByte(Board(), 0x07), 0x83);
    EXPECT_TRUE(Hardware().spdifOutEnabled);

    Hardware().SetSpdifConfig(0x0001);
    EXPECT_EQ(SpdifWord(), 0x2101);
    EXPECT_EQ(ControllerByte(Board(), 0x07), 0x03);
    EXPECT_FALSE(Hardware().spdifOutEnabled);
    EXPECT_EQ(Hardware().spdifConfig, 0x0001u);
}

TEST_F(ClockTest, RoutingWritesItsFieldsOnly)
{
    // Bits 0xC0 are preset to show that SetSpdifSource leaves them alone; values 2 and 7 clear the
    // source field entirely.
    Hardware().WriteRegister(MULTITRACK_BLOCK, 0x2C, 0xC0, 1);
    const struct {
        ULONG value;
        uint8_t bits;
    } spdifSources[] = {{0, 0x3E}, {1, 0x1A}, {2, 0x00}, {7, 0x00}};
    for (const auto& source : spdifSources) {
        Hardware().SetSpdifSource(source.value);
        EXPECT_EQ(MultitrackByte(Board(), 0x2C), 0xC0 | source.bits) << source.value;
        EXPECT_EQ(Hardware().spdifSource, source.value);
    }

    // The bits around the fields, 0xF8 and 0x8F, are preset so only the source fields can change;
    // sources 0 and 5 leave both fields clear.
    Hardware().WriteRegister(MULTITRACK_BLOCK, 0x2D, 0xF8, 1);
    Hardware().WriteRegister(MULTITRACK_BLOCK, 0x2E, 0x8F, 1);
    const struct {
        ULONG value;
        uint8_t low;
        uint8_t high;
    } out0Sources[] = {{1, 0x02, 0x30}, {2, 0x06, 0x70}, {0, 0x00, 0x00}, {5, 0x00, 0x00}};
    for (const auto& source : out0Sources) {
        Hardware().SetOut0Source(source.value);
        EXPECT_EQ(MultitrackByte(Board(), 0x2D), 0xF8 | source.low) << source.value;
        EXPECT_EQ(MultitrackByte(Board(), 0x2E), 0x8F | source.high) << source.value;
        EXPECT_EQ(Hardware().out0Source, source.value);
    }
}

TEST_F(ClockTest, FrontjackDrivesLine14)
{
    const struct {
        ULONG value;
        bool high;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}};
    for (const auto& c : cases) {
        Hardware().SetFrontjack(c.value);
        EXPECT_EQ((Board().GpioLevels() >> 14) & 1, c.high ? 1u : 0u) << c.value;
        EXPECT_EQ(Hardware().frontjack, c.value);
    }
}

TEST_F(ClockTest, DigitalInputSelectsTheReceiverInput)
{
    const struct {
        ULONG value;
        uint8_t reg2;
    } cases[] = {{1, 0x00}, {0, 0x01}, {1, 0x00}, {2, 0x00}};
    for (const auto& c : cases) {
        Hardware().SetDigInSource(c.value);
        EXPECT_EQ(ReceiverRegister(Board(), 2), c.reg2) << c.value;
        EXPECT_EQ(Hardware().digInSource, c.value);
    }
    // None of the receiver writes may reach the board malformed.
    EXPECT_EQ(Board().MalformedTransfers(), 0u);
}

} // namespace
} // namespace krv5test
