// Starting and stopping DMA channels as the controller sees it.
#include "driver/tests/CardFixture.h"

namespace krv5test {
namespace {

// The Started, Masked and Paused helpers read the board's multitrack registers for DMA start,
// interrupt mask and pause; ControllerMask reads the controller's interrupt mask.
class DmaTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    }

    uint8_t Started() { return MultitrackByte(Board(), MT_DMA_START); }
    uint8_t Masked() { return MultitrackByte(Board(), MT_INT_MASK); }
    uint8_t Paused() { return MultitrackByte(Board(), MT_DMA_PAUSE); }
    uint8_t ControllerMask() { return ControllerByte(Board(), CTRL_INT_MASK); }
};

// Channel bit 0x01 is set in the start register and cleared from the mask (0xFE). The controller
// mask loses its multitrack bit, and stream index 0 marks playback as running.
TEST_F(DmaTest, StartingAChannelUnmasksItAndTheMultitrackInterrupt)
{
    Hardware().StartDma(0x01, DMA_NO_PARTNER, 0, FALSE);

    EXPECT_EQ(Started(), 0x01);
    EXPECT_EQ(Masked(), 0xFE);
    EXPECT_EQ(ControllerMask(), 0xFE & ~CTRL_INT_MULTITRACK);
    EXPECT_TRUE(Hardware().playbackRunning);
    EXPECT_FALSE(Hardware().recordRunning);
}

// With the channel already started, the only write is the pause register with the channel's bit
// cleared (0x03 to 0x02). playbackRunning is cleared beforehand to show that the second start does
// not set it again.
TEST_F(DmaTest, StartingARunningChannelOnlyReleasesItsPause)
{
    Hardware().StartDma(0x01, DMA_NO_PARTNER, 0, FALSE);
    Hardware().WriteRegister(MULTITRACK_BLOCK, MT_DMA_PAUSE, 0x03, 1);
    Hardware().playbackRunning = FALSE;
    Board().RecordAccesses(true);

    Hardware().StartDma(0x01, DMA_NO_PARTNER, 0, FALSE);

    const std::vector<sim::PortAccess> writes = Writes(Board().TakeAccessLog());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].block, sim::Block::Multitrack);
    EXPECT_EQ(writes[0].offset, MT_DMA_PAUSE);
    EXPECT_EQ(writes[0].value, 0x02u);
    EXPECT_FALSE(Hardware().playbackRunning) << "flags are left alone too";
}

// DMA_NO_STREAM still starts and unmasks the channel, but neither running flag changes.
TEST_F(DmaTest, AChannelStartedWithoutAStreamSetsNoRunningFlag)
{
    Hardware().StartDma(0x02, DMA_NO_PARTNER, DMA_NO_STREAM, FALSE);

    EXPECT_EQ(Started(), 0x02);
    EXPECT_EQ(Masked(), 0xFD);
    EXPECT_FALSE(Hardware().recordRunning);

    Hardware().StopDma(0x02, DMA_NO_PARTNER, DMA_NO_STREAM);
    EXPECT_EQ(Started(), 0x00);
}

// Passing TRUE as the last argument masks every channel except the one being started, so 0x01
// keeps running but is masked again (0xFD). Stream 2 sets recordRunning.
TEST_F(DmaTest, RecordInterruptOnlyLeavesJustTheRecordInterruptUnmasked)
{
    Hardware().StartDma(0x01, DMA_NO_PARTNER, 0, FALSE);
    Hardware().StartDma(0x02, DMA_NO_PARTNER, 2, TRUE);

    EXPECT_EQ(Started(), 0x03);
    EXPECT_EQ(Masked(), 0xFD);
    EXPECT_TRUE(Hardware().recordRunning);
}

// Partner 0x80 starts with 0x01 only when the S/PDIF config is 0x10000, pass-through is off and
// the stream index is 0. The mask is always the complement of the started bits (0x81 gives 0x7E).
TEST_F(DmaTest, TheSpdifPartnerFollowsTheMultichannelStreamOnlyWhenTheOutputIsOn)
{
    const struct {
        const char* name;
        ULONG spdifConfig;
        BOOLEAN passThrough;
        LONG streamIndex;
        uint8_t started;
    } cases[] = {
        {"output on", 0x10000, FALSE, 0, 0x81},
        {"output off", 0, FALSE, 0, 0x01},
        {"pass-through owns the channel", 0x10000, TRUE, 0, 0x01},
        {"not the multichannel slot", 0x10000, FALSE, 1, 0x01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hardware().SetSpdifConfig(c.spdifConfig);
        Hardware().passThroughActive = c.passThrough;
        Hardware().StartDma(0x01, DMA_SPDIF_PLAY, c.streamIndex, FALSE);
        EXPECT_EQ(Started(), c.started);
        EXPECT_EQ(Masked(), static_cast<uint8_t>(~c.started));
        EXPECT_TRUE(Hardware().playbackRunning);

        // Pass-through is cleared and both bits are stopped so that the next case starts from a
        // clean start register.
        Hardware().passThroughActive = FALSE;
        Hardware().StopDma(0x01 | 0x80, DMA_NO_PARTNER, c.streamIndex);
        EXPECT_EQ(Started(), 0x00);
    }
}

// The controller's multitrack bit stays clear while any channel runs. Stopping the last one sets
// it again, giving 0xFE, and masks all channels (0xFF).
TEST_F(DmaTest, StoppingTheLastChannelMasksTheMultitrackInterruptAgain)
{
    Hardware().StartDma(0x01, DMA_NO_PARTNER, 0, FALSE);
    Hardware().StartDma(0x02, DMA_NO_PARTNER, 2, FALSE);

    Hardware().StopDma(0x02, DMA_NO_PARTNER, 2);
    EXPECT_EQ(Started(), 0x01);
    EXPECT_EQ(Masked(), 0xFE);
    EXPECT_EQ(ControllerMask() & CTRL_INT_MULTITRACK, 0) << "the multichannel stream still runs";
    EXPECT_FALSE(Hardware().recordRunning);
    EXPECT_TRUE(Hardware().playbackRunning);

    Hardware().StopDma(0x01, DMA_NO_PARTNER, 0);
    EXPECT_EQ(Started(), 0x00);
    EXPECT_EQ(Masked(), 0xFF);
    EXPECT_EQ(ControllerMask(), 0xFE);
    EXPECT_FALSE(Hardware().playbackRunning);
}

// The partner is stopped because it is named in StopDma, even though the S/PDIF output was
// switched off after the start.
TEST_F(DmaTest, StoppingTakesThePartnerAlongWhateverTheOutputSetting)
{
    Hardware().SetSpdifConfig(0x10000);
    Hardware().StartDma(0x01, DMA_SPDIF_PLAY, 0, FALSE);
    ASSERT_EQ(Started(), 0x81);
    Hardware().SetSpdifConfig(0);

    Hardware().StopDma(0x01, DMA_SPDIF_PLAY, 0);

    EXPECT_EQ(Started(), 0x00);
    EXPECT_EQ(Masked(), 0xFF);
}

// With mask 0x0C: UPDATE_SET ORs it in (0x40 to 0x4C); without it the bits are cleared (0x4F to
// 0x43). UPDATE_TOGGLE_BACK writes the set value and then restores 0x40, which takes two writes.
TEST_F(DmaTest, UpdateRegisterBitsSetsClearsAndTogglesBack)
{
    const struct {
        ULONG flags;
        uint8_t initial;
        uint8_t final;
        std::vector<uint32_t> written;
    } cases[] = {
        {1 | UPDATE_SET, 0x40, 0x4C, {0x4C}},
        {1, 0x4F, 0x43, {0x43}},
        {1 | UPDATE_SET | UPDATE_TOGGLE_BACK, 0x40, 0x40, {0x4C, 0x40}},
        {1 | UPDATE_LOCKED, 0x0C, 0x00, {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        Hardware().WriteRegister(MULTITRACK_BLOCK, 0x2F, c.initial, 1);
        // Logging starts only after the initial write, so just the writes of UpdateRegisterBits
        // are compared.
        Board().RecordAccesses(true);
        Hardware().UpdateRegisterBits(MULTITRACK_BLOCK, 0x2F, 0x0C, c.flags);
        Board().RecordAccesses(false);

        std::vector<uint32_t> written;
        for (const sim::PortAccess& access : Writes(Board().TakeAccessLog())) {
            written.push_back(access.value);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(MultitrackByte(Board(), 0x2F), c.final);
    }
}

} // namespace
} // namespace krv5test
