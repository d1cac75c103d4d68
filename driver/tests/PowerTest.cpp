// Power changes through the power manager, and the teardown of an adapter.
#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/SystemThreads.h"

#include <atomic>
#include <thread>

namespace krv5test {
namespace {

class PowerTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    }

    // Goes through the kernel's power manager on the physical device, as a real power transition
    // would, rather than calling the adapter directly.
    NTSTATUS SetPower(DEVICE_POWER_STATE state)
    {
        return kernel::SetDevicePowerState(Card().PhysicalDevice(), state);
    }
};

TEST_F(PowerTest, FullPowerAfterD3KeepsTheUsersConverterSettings)
{
    CHardware& hardware = Hardware();
    hardware.SetOutVolume(OUT_FRONT, 0x30, STEREO_SET_LEFT);
    hardware.SetOutMute(OUT_REAR, TRUE);
    hardware.SetOutVolume(OUT_MASTER, 0x44, STEREO_SET_BOTH);
    hardware.SetAc97Volume(AC97_LINE_CD, 0x1F, STEREO_SET_RIGHT);
    hardware.SetAc97Mute(AC97_LINE_MIC, TRUE);
    hardware.SetSampleRate(96000);

    ASSERT_EQ(SetPower(PowerDeviceD3), STATUS_SUCCESS);
    // The saved word keeps left 0x30 in the low byte and the untouched right 0x7F in the high
    // byte.
    EXPECT_EQ(kernel::Registry::QueryDword(Card().SettingsKeyPath(), u"WMFrontVol"), 0x7F30u)
        << "settings are saved before power goes";
    // Zeroing the rate register stands for the state power loss leaves, so 7 after D0 proves the
    // driver wrote the 96 kHz rate again.
    hardware.WriteRegister(MULTITRACK_BLOCK, 0x01, 0, 1); // what power loss leaves

    ASSERT_EQ(SetPower(PowerDeviceD0), STATUS_SUCCESS);

    const sim::Envy24htBoard& board = Board();
    EXPECT_EQ(DacRegister(board, 0), DacLevel(0x30));
    EXPECT_EQ(DacRegister(board, 1), DacLevel(0x7F));
    EXPECT_EQ(DacRegister(board, 2), DAC_MUTED);
    EXPECT_EQ(DacRegister(board, 3), DAC_MUTED);
    EXPECT_EQ(DacRegister(board, 8), DacLevel(0x44));
    EXPECT_EQ(Ac97Register(board, 0x12), 0x1F08);
    EXPECT_EQ(Ac97Register(board, 0x0E), 0x8000);
    EXPECT_EQ(ReceiverRegister(board, 2), 0x01);
    EXPECT_EQ(MultitrackByte(board, 0x01), 7) << "the rate comes back with the multitrack registers";
    EXPECT_EQ(board.MalformedTransfers(), 0u) << testing::PrintToString(board.MalformedTransferLog());
}

// The cases run in sequence on the same card. All four gains are set before the loop, while the
// start-up source is selected, so the CD's gain is stored while CD is not selected.
TEST_F(PowerTest, FullPowerAfterD3KeepsTheRecordPathAndTheDigitalInput)
{
    constexpr unsigned ADC_GAIN_LEFT = 0x19, ADC_GAIN_RIGHT = 0x1A, ADC_SELECT = 0x1B;
    constexpr unsigned RECEIVER_INPUT = 2;
    // Each case on a card as the cases before left it; the CD's gain is set while
    // another source is selected.
    const struct {
        ULONG source;
        ULONG digitalInput;
        uint16_t adcSelect;
        uint16_t gainLeft;
        uint16_t gainRight;
        uint8_t receiverInput;
    } cases[] = {
        {RECORD_SOURCE_MIC, 1, 0x33, 9, 10, 0x00},
        {RECORD_SOURCE_CD, 0, 0x00, 20, 21, 0x01},
        {RECORD_SOURCE_SPDIF, 1, 0x05, 20, 21, 0x00}, // keeps the gain of the source before
        {RECORD_SOURCE_SIXTH, 0, 0x44, 0, 0, 0x01},
    };
    CHardware& hardware = Hardware();
    // Slot 3 is the microphone's and slot 0 is the CD's; the S/PDIF case reuses slot 0's 20/21
    // because CD was selected just before it.
    hardware.SetRecordGain(3, 9, STEREO_SET_LEFT);
    hardware.SetRecordGain(3, 10, STEREO_SET_RIGHT);
    hardware.SetRecordGain(0, 20, STEREO_SET_LEFT);
    hardware.SetRecordGain(0, 21, STEREO_SET_RIGHT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        hardware.SetRecordSource(c.source);
        hardware.SetDigInSource(c.digitalInput);

        ASSERT_EQ(SetPower(PowerDeviceD3), STATUS_SUCCESS);
        ASSERT_EQ(SetPower(PowerDeviceD0), STATUS_SUCCESS);

        const sim::Envy24htBoard& board = Board();
        EXPECT_EQ(DacRegister(board, ADC_SELECT), c.adcSelect);
        EXPECT_EQ(DacRegister(board, ADC_GAIN_LEFT), c.gainLeft);
        EXPECT_EQ(DacRegister(board, ADC_GAIN_RIGHT), c.gainRight);
        EXPECT_EQ(ReceiverRegister(board, RECEIVER_INPUT), c.receiverInput);
        EXPECT_EQ(hardware.recordSource, c.source);
        EXPECT_EQ(hardware.recordFromSpdif != 0, c.source == RECORD_SOURCE_SPDIF);
        EXPECT_EQ(board.MalformedTransfers(), 0u) << testing::PrintToString(board.MalformedTransferLog());
    }
}

TEST_F(PowerTest, RegistersComeBackAtD1AndD0FromD1ReprogramsNothing)
{
    Hardware().SetSampleRate(48000);
    ASSERT_EQ(SetPower(PowerDeviceD3), STATUS_SUCCESS);
    // The rate register is corrupted after D3, so the 0 read at D1 must come from the driver
    // writing the register again; 0 is the register value for 48 kHz.
    Hardware().WriteRegister(MULTITRACK_BLOCK, 0x01, 8, 1);

    ASSERT_EQ(SetPower(PowerDeviceD1), STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), 0x01), 0);

    // Going from D1 to D0 must produce no port writes at all.
    Board().RecordAccesses(true);
    ASSERT_EQ(SetPower(PowerDeviceD0), STATUS_SUCCESS);
    EXPECT_TRUE(Writes(Board().TakeAccessLog()).empty());
}

TEST_F(PowerTest, QueriesAcceptTheFourDeviceStates)
{
    IAdapterPowerManagement* power = nullptr;
    ASSERT_EQ(g_Adapters.entries[0]->QueryInterface(IID_IAdapterPowerManagement, reinterpret_cast<PVOID*>(&power)),
              STATUS_SUCCESS);
    // Only D0 to D3 are accepted; PowerDeviceUnspecified and PowerDeviceMaximum return
    // STATUS_NOT_IMPLEMENTED.
    for (int state = PowerDeviceUnspecified; state <= PowerDeviceMaximum; ++state) {
        POWER_STATE query;
        query.DeviceState = static_cast<DEVICE_POWER_STATE>(state);
        const bool valid = state >= PowerDeviceD0 && state <= PowerDeviceD3;
        EXPECT_EQ(power->QueryPowerChangeState(query), valid ? STATUS_SUCCESS : STATUS_NOT_IMPLEMENTED) << state;
    }
    DEVICE_CAPABILITIES capabilities = {};
    EXPECT_EQ(power->QueryDeviceCapabilities(&capabilities), STATUS_SUCCESS);
    // Releases the reference taken by QueryInterface.
    power->Release();
}

// Only an unlisted card can go away: the card table keeps the others.
TEST_F(CardTest, RemovingAnUnlistedCardQuietsItAndEndsItsThread)
{
    // Of the five cards only the fifth is unlisted, so only it can be removed. Card 0 starts a
    // channel here so the end of the test can show it still runs.
    for (int card = 0; card < 5; ++card) {
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    }
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    Hardware(0).StartDma(0x01, DMA_NO_PARTNER, 0, FALSE);
    sim::Envy24htBoard& fifth = Board(4);
    fifth.RecordAccesses(true);

    std::atomic<bool> removed = false;
    // RemoveDevice returns only after the card's thread ends, and that thread runs on virtual
    // time. The removal therefore runs on its own thread while this one advances time in 250 ms
    // steps, for at most 100 steps.
    std::thread remover([&] {
        EXPECT_EQ(kernel::RemoveDevice(Card(4).PhysicalDevice()), STATUS_SUCCESS);
        removed = true;
    });
    // The thread ends at the end of its current cycle.
    for (int cycle = 0; cycle < 100 && !removed; ++cycle) {
        ASSERT_TRUE(kernel::RunVirtualTime(250 * kernel::kTicksPerMillisecond));
    }
    remover.join();

    // Rate windows ran until the thread ended; the quieting writes come last.
    std::vector<sim::PortAccess> writes = Writes(fifth.TakeAccessLog());
    const struct {
        sim::Block block;
        uint32_t offset;
        uint32_t value;
    } expected[] = {
        {sim::Block::Multitrack, 0x03, 0xFF}, {sim::Block::Multitrack, 0x18, 0x00},
        {sim::Block::Multitrack, 0x1A, 0xF7}, {sim::Block::Controller, 0x01, 0xFE},
        {sim::Block::Controller, 0x02, 0xB0},
    };
    ASSERT_GE(writes.size(), std::size(expected));
    // Only the last five writes are kept; the earlier ones come from rate windows that ran until
    // the thread ended.
    writes.erase(writes.begin(), writes.end() - std::size(expected));
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].block, expected[i].block) << i;
        EXPECT_EQ(writes[i].offset, expected[i].offset) << i;
        EXPECT_EQ(writes[i].value, expected[i].value) << i;
    }
    // With the removed card's thread ended, four system threads remain.
    EXPECT_EQ(kernel::LiveSystemThreadCount(), 4u);
    EXPECT_EQ(MultitrackByte(Board(0), 0x18) & 0x01, 0x01) << "the other cards keep running";
}

} // namespace
} // namespace krv5test
