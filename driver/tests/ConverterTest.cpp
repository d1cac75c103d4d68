// Channel operations as the converters see them: DAC words, the ADC gain and
// selector, AC'97 line registers.
#include "driver/tests/CardFixture.h"

namespace krv5test {
namespace {

// Every test gets a freshly plugged card, so converter registers start at their start-up words
// (DacLevel(127) on the DAC outputs). TearDown then fails the test if the board counted any
// malformed converter transfer, and prints the board's log of them.
class ConverterTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // A failed plug aborts the test here, so no test body runs against a card that was never
        // set up.
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    }

    void TearDown() override
    {
        // This runs after each test body, so any transfer the board could not parse fails the
        // test, even when every value it checked matched.
        EXPECT_EQ(Board().MalformedTransfers(), 0u) << testing::PrintToString(Board().MalformedTransferLog());
    }

    // Reads the last word the board received for DAC register reg, not the driver's shadow copy.
    uint16_t Dac(unsigned reg) { return DacRegister(Board(), reg); }
    // Tests record this count before a call and compare it afterwards to prove that no word
    // reached the converter.
    uint32_t DacWords() { return Board().DacAdcCodec().wordsReceived; }
    uint32_t Ac97Writes() { return Board().Ac97Codec().writes; }
};

TEST_F(ConverterTest, OutVolumeIsCappedAt127PerSide)
{
    // 200 is 0xC8 on each side, above the 127 cap.
    Hardware().SetOutVolume(OUT_FRONT, 200, STEREO_SET_BOTH);

    // The register gets the capped word 0x1FF, while the shadow below keeps 200 in each byte, so
    // reading the volume back gives 200, not 127.
    EXPECT_EQ(Dac(0), 0x1FF);
    EXPECT_EQ(Dac(1), 0x1FF);
    EXPECT_EQ(Hardware().outVolume[OUT_FRONT], 0xC8C8);
    EXPECT_EQ(Hardware().GetOutVolume(OUT_FRONT, STEREO_LEFT_SIDE), 200u);
    EXPECT_EQ(Hardware().GetOutVolume(OUT_FRONT, STEREO_RIGHT_SIDE), 200u);
}

// The table pairs each channel with its registers: front 0/1, rear 2/3, centre 4 and LFE 5 as one
// mono register each, back surround 6/7, master 8 with 9 untouched.
TEST_F(ConverterTest, OutVolumeWritesTheChannelsRegistersByMode)
{
    const struct {
        ULONG channel;
        ULONG value;
        ULONG mode;
        unsigned changedReg;  // written with DacLevel(value)
        unsigned untouchedReg; // keeps its start-up word
    } cases[] = {
        {OUT_FRONT, 0x20, STEREO_SET_LEFT, 0, 1},
        {OUT_FRONT, 0x21, STEREO_SET_RIGHT, 1, 0},
        {OUT_REAR, 0x22, 7, 2, 3}, // any other mode sets the left side
        {OUT_CENTER, 0x23, STEREO_SET_BOTH, 4, 5},
        {OUT_LFE, 0x24, STEREO_SET_LEFT, 5, 4},
        {OUT_BACK_SURROUND, 0x25, STEREO_SET_RIGHT, 7, 6},
        {OUT_MASTER, 0x26, STEREO_SET_BOTH, 8, 9}, // master volume: register 8 only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " mode " << c.mode);
        // All channels are reset to 127 on both sides before each case, so the untouched register
        // holds DacLevel(127) whatever the earlier cases wrote.
        for (ULONG channel = 0; channel < OUT_CHANNEL_COUNT; ++channel) {
            Hardware().SetOutVolume(channel, 127, STEREO_SET_BOTH);
        }
        Hardware().SetOutVolume(c.channel, c.value, c.mode);
        EXPECT_EQ(Dac(c.changedReg), DacLevel(c.value));
        EXPECT_EQ(Dac(c.untouchedReg), DacLevel(127));
    }
}

// OUT_CHANNEL_COUNT is one past the last channel: neither call sends a word, and the getter reads
// 0 for it.
TEST_F(ConverterTest, OutVolumeOfAnUnknownChannelDoesNothing)
{
    const uint32_t words = DacWords();
    Hardware().SetOutVolume(OUT_CHANNEL_COUNT, 10, STEREO_SET_BOTH);
    Hardware().SetOutMute(OUT_CHANNEL_COUNT, TRUE);
    EXPECT_EQ(DacWords(), words);
    EXPECT_EQ(Hardware().GetOutVolume(OUT_CHANNEL_COUNT, STEREO_LEFT_SIDE), 0u);
}

// Mute writes DAC_MUTED to both registers of the pair. A volume set while muted changes only the
// shadow, and unmuting writes both stored sides: left 0x30 from before the mute, right 0x40 from
// during it.
TEST_F(ConverterTest, AMutedChannelKeepsItsVolumeForUnmuting)
{
    Hardware().SetOutVolume(OUT_REAR, 0x30, STEREO_SET_LEFT);
    Hardware().SetOutMute(OUT_REAR, TRUE);
    EXPECT_EQ(Dac(2), DAC_MUTED);
    EXPECT_EQ(Dac(3), DAC_MUTED);

    const uint32_t words = DacWords();
    Hardware().SetOutVolume(OUT_REAR, 0x40, STEREO_SET_RIGHT);
    EXPECT_EQ(DacWords(), words) << "a muted channel's volume reaches only the shadow";
    EXPECT_EQ(Hardware().GetOutVolume(OUT_REAR, STEREO_LEFT_SIDE), 0x30u);

    Hardware().SetOutMute(OUT_REAR, FALSE);
    EXPECT_EQ(Dac(2), DacLevel(0x30));
    EXPECT_EQ(Dac(3), DacLevel(0x40));
}

// Each case unmutes its channel at the end, so the next case's untouched registers still hold
// DacLevel(127). Centre and LFE mute only their own register; master mute covers both 8 and 9.
TEST_F(ConverterTest, MuteWritesTheChannelsMuteRegisters)
{
    const struct {
        ULONG channel;
        std::vector<unsigned> muted;
        std::vector<unsigned> untouched;
    } cases[] = {
        {OUT_FRONT, {0, 1}, {2}},
        {OUT_CENTER, {4}, {5}},
        {OUT_LFE, {5}, {4, 6}},
        {OUT_BACK_SURROUND, {6, 7}, {8}},
        {OUT_MASTER, {8, 9}, {7}}, // master mute: registers 8 and 9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel);
        Hardware().SetOutMute(c.channel, TRUE);
        for (const unsigned reg : c.muted) {
            EXPECT_EQ(Dac(reg), DAC_MUTED) << "register " << reg;
        }
        for (const unsigned reg : c.untouched) {
            EXPECT_EQ(Dac(reg), DacLevel(127)) << "register " << reg;
        }
        Hardware().SetOutMute(c.channel, FALSE);
    }
}

// Register 9 is reached only by unmuting the master, which writes both bytes of the shadow: 0x11
// to register 8 and 0x22 to register 9.
TEST_F(ConverterTest, UnmutingTheMasterWritesBothBytesOfItsShadow)
{
    Hardware().SetOutVolume(OUT_MASTER, 0x11, STEREO_SET_LEFT);
    Hardware().SetOutVolume(OUT_MASTER, 0x22, STEREO_SET_RIGHT);
    EXPECT_EQ(Dac(8), DacLevel(0x11));
    EXPECT_EQ(Dac(9), DacLevel(127)) << "volume never writes register 9";

    Hardware().SetOutMute(OUT_MASTER, TRUE);
    Hardware().SetOutMute(OUT_MASTER, FALSE);
    EXPECT_EQ(Dac(8), DacLevel(0x11));
    EXPECT_EQ(Dac(9), DacLevel(0x22));
}

// Gains are kept per slot and written to the ADC (0x19 left, 0x1A right, 0x1B selector) only while
// that slot's source is selected. Slot 0 belongs to CD, selector 0x00. A stored 40 reaches the
// register as 31 but reads back as 40.
TEST_F(ConverterTest, ARecordGainReachesTheAdcOnlyWithItsSource)
{
    // Start-up selects the sixth input (gain slot 4).
    const uint32_t words = DacWords();
    Hardware().SetRecordGain(0, 20, STEREO_SET_BOTH);
    EXPECT_EQ(DacWords(), words) << "the ADC keeps the selected source's gain";
    EXPECT_EQ(Hardware().GetRecordGain(0, STEREO_LEFT_SIDE), 20u) << "stored for when CD is selected";

    Hardware().SetRecordSource(RECORD_SOURCE_CD);
    EXPECT_EQ(Dac(0x1B), 0x00);
    EXPECT_EQ(Dac(0x19), 20) << "selecting a source writes its stored gain";
    EXPECT_EQ(Dac(0x1A), 20);

    Hardware().SetRecordGain(0, 20, STEREO_SET_LEFT);
    Hardware().SetRecordGain(0, 40, STEREO_SET_RIGHT);
    EXPECT_EQ(Dac(0x19), 20);
    EXPECT_EQ(Dac(0x1A), 31) << "ADC gain is capped at 31";
    EXPECT_EQ(Hardware().GetRecordGain(0, STEREO_RIGHT_SIDE), 40u);

    Hardware().SetRecordSource(RECORD_SOURCE_LINE);
    Hardware().SetRecordSource(RECORD_SOURCE_CD);
    EXPECT_EQ(Dac(0x19), 20) << "selecting a source writes its stored gain";
    EXPECT_EQ(Dac(0x1A), 31);
}

// Selecting S/PDIF writes selector 0x05 and sets recordFromSpdif, but the microphone's slot 3
// stays the gain slot, so its gain 9, and later 5, go to the ADC.
TEST_F(ConverterTest, TheSpdifSourceKeepsTheGainSlotAndRecordsDigitally)
{
    Hardware().SetRecordSource(RECORD_SOURCE_MIC);
    Hardware().SetRecordGain(3, 9, STEREO_SET_BOTH);

    Hardware().SetRecordSource(RECORD_SOURCE_SPDIF);
    EXPECT_EQ(Dac(0x1B), 0x05);
    EXPECT_EQ(Dac(0x19), 9);
    EXPECT_TRUE(Hardware().recordFromSpdif);

    Hardware().SetRecordGain(3, 5, STEREO_SET_LEFT);
    EXPECT_EQ(Dac(0x19), 5) << "the microphone's gain slot is still the selected one";

    Hardware().SetRecordSource(RECORD_SOURCE_LINE);
    EXPECT_FALSE(Hardware().recordFromSpdif);
}

// Sources 1 to 6 map to the selectors shown; 0 and 9, outside that range, both select 0x22, yet
// recordSource stores the raw value.
TEST_F(ConverterTest, RecordSourcesSelectTheirAdcInput)
{
    const struct {
        ULONG source;
        uint16_t selector;
    } cases[] = {{1, 0x00}, {2, 0x22}, {3, 0x11}, {4, 0x33}, {5, 0x05}, {6, 0x44}, {0, 0x22}, {9, 0x22}};
    for (const auto& c : cases) {
        Hardware().SetRecordSource(c.source);
        EXPECT_EQ(Dac(0x1B), c.selector) << "source " << c.source;
        EXPECT_EQ(Hardware().recordSource, c.source);
    }
}

// In an AC'97 line word the high byte is the right level and the low byte is the left. The
// start-up level is 8, so setting only the right side to 0x1F gives 0x1F08.
TEST_F(ConverterTest, Ac97LinesWriteTheirRegisters)
{
    const struct {
        ULONG line;
        unsigned reg;
    } lines[] = {{AC97_LINE_CD, 0x12}, {AC97_LINE_AUX, 0x16}, {AC97_LINE_LINE, 0x10}, {AC97_LINE_MIC, 0x0E}};
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::Message() << "line " << line.line);
        Hardware().SetAc97Volume(line.line, 0x1F, STEREO_SET_RIGHT);
        EXPECT_EQ(Ac97Register(Board(), line.reg), 0x1F08);
        Hardware().SetAc97Volume(line.line, 0x03, STEREO_SET_BOTH);
        EXPECT_EQ(Ac97Register(Board(), line.reg), 0x0303);
        EXPECT_EQ(Hardware().GetAc97Volume(line.line, STEREO_LEFT_SIDE), 3u);
    }
}

// Mute writes 0x8000 alone. A volume set while muted is not written, and unmuting writes the
// stored levels, 0x08 right and 0x0A left.
TEST_F(ConverterTest, AMutedAc97LineKeepsItsVolume)
{
    Hardware().SetAc97Mute(AC97_LINE_AUX, TRUE);
    EXPECT_EQ(Ac97Register(Board(), 0x16), 0x8000);

    const uint32_t writes = Ac97Writes();
    Hardware().SetAc97Volume(AC97_LINE_AUX, 0x0A, STEREO_SET_LEFT);
    EXPECT_EQ(Ac97Writes(), writes);

    Hardware().SetAc97Mute(AC97_LINE_AUX, FALSE);
    EXPECT_EQ(Ac97Register(Board(), 0x16), 0x080A);
}

// The call must produce exactly two writes, a 16-bit word at 0x14 and then a byte at 0x1E, and
// leave the GPIO levels unchanged.
TEST_F(ConverterTest, GpioWithAnEmptyMaskRewritesBothDataRegisters)
{
    const uint32_t levels = Board().GpioLevels();
    Board().RecordAccesses(true);

    Hardware().WriteGpio(0xFFFFFF, 0);

    const std::vector<sim::PortAccess> writes = Writes(Board().TakeAccessLog());
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].offset, 0x14u);
    EXPECT_EQ(writes[0].width, 2u);
    EXPECT_EQ(writes[1].offset, 0x1Eu);
    EXPECT_EQ(writes[1].width, 1u);
    EXPECT_EQ(Board().GpioLevels(), levels);
}

TEST_F(ConverterTest, PeakMetersReadTheWholeBank)
{
    for (unsigned index = 0; index < PEAK_METER_COUNT; ++index) {
        // Each meter gets a distinct level, index*7+1 (1, 8, 15, ...), so a shifted or swapped
        // index shows up as a mismatch.
        Board().SetPeakLevel(index, static_cast<uint8_t>(index * 7 + 1));
    }
    ULONG meters[PEAK_METER_COUNT] = {};
    Hardware().GetPeakMeters(meters);
    for (unsigned index = 0; index < PEAK_METER_COUNT; ++index) {
        EXPECT_EQ(meters[index], index * 7 + 1) << "meter " << index;
    }
}

} // namespace
} // namespace krv5test
