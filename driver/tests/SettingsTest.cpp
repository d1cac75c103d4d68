// Persisted settings: applied at start-up, saved by the system thread, read and
// written by name.
#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <string>

namespace krv5test {
namespace {

constexpr ULONGLONG THREAD_CYCLE = 250 * kernel::kTicksPerMillisecond;

class SettingsTest : public CardTest {
protected:
    // A card added but not started, with values preloaded under its settings key.
    SimulatedCard& AddCardWithSettings(std::initializer_list<std::pair<std::u16string, ULONG>> values)
    {
        SimulatedCard& card = AddCard();
        for (const auto& [name, value] : values) {
            kernel::Registry::SetDword(card.SettingsKeyPath(), name, value);
        }
        return card;
    }

    std::optional<ULONG> Saved(std::u16string_view name)
    {
        return kernel::Registry::QueryDword(Card().SettingsKeyPath(), name);
    }
};

TEST_F(SettingsTest, SavedValuesAreAppliedAtStartUp)
{
    SimulatedCard& card = AddCardWithSettings({
        {u"WMFrontVol", 0x6050},
        {u"WMRearMute", 1},
        {u"WMMasterVol", 0x0102},
        {u"AC97CDVol", 0x0A0B},
        {u"AC97MicMute", 1},
        {u"InternalSamplerate", 96000},
        {u"DefaultSamplerate", 48000},
        {u"SamplerateLocked", 1},
        {u"SPDIFSource", 1},
        {u"SPDIFConfig", 0x10000},
    });
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);
    const sim::Envy24htBoard& board = card.Board();

    EXPECT_EQ(DacRegister(board, 0), DacLevel(0x50)) << "left is the low byte";
    EXPECT_EQ(DacRegister(board, 1), DacLevel(0x60));
    EXPECT_EQ(DacRegister(board, 2), DAC_MUTED);
    EXPECT_EQ(DacRegister(board, 3), DAC_MUTED);
    EXPECT_EQ(DacRegister(board, 8), DacLevel(0x02));
    EXPECT_EQ(Ac97Register(board, 0x12), 0x0A0B);
    EXPECT_EQ(Ac97Register(board, 0x0E), 0x8000);
    EXPECT_EQ(MultitrackByte(board, 0x01), 7) << "96000 Hz";
    EXPECT_EQ(MultitrackByte(board, 0x2C) & 0x3F, 0x1A);
    EXPECT_EQ(ControllerByte(board, 0x07) & 0x80, 0x80);

    EXPECT_EQ(Hardware().currentRate, 96000u);
    EXPECT_EQ(Hardware().defaultRate, 48000u);
    EXPECT_TRUE(Hardware().rateLocked);
    EXPECT_EQ(board.MalformedTransfers(), 0u);
}

TEST_F(SettingsTest, ValuesWithoutExactlyFourDataBytesAreIgnored)
{
    SimulatedCard& card = AddCard();
    const std::u16string key = card.SettingsKeyPath();
    kernel::Registry::SetString(key, u"WMFrontVol", u"abc");
    const ULONGLONG eightBytes = 0x1010;
    kernel::Registry::SetValue(key, u"WMRearVol", REG_BINARY, &eightBytes, sizeof(eightBytes));
    const ULONG binaryDword = 0x2020;
    kernel::Registry::SetValue(key, u"WMCenterVol", REG_BINARY, &binaryDword, sizeof(binaryDword));

    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);

    EXPECT_EQ(DacRegister(card.Board(), 0), DacLevel(127));
    EXPECT_EQ(DacRegister(card.Board(), 2), DacLevel(127));
    EXPECT_EQ(DacRegister(card.Board(), 4), DacLevel(0x20)) << "four bytes count whatever the type";
}

TEST_F(SettingsTest, TheSystemThreadSavesChangesWithinOneCycle)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    Hardware().SetOutVolume(OUT_FRONT, 0x40, STEREO_SET_BOTH);
    Hardware().SetRecordSource(RECORD_SOURCE_CD);
    Hardware().SetRecordGain(0, 0x0C, STEREO_SET_BOTH);
    EXPECT_NE(Saved(u"WMFrontVol"), 0x4040u);

    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    EXPECT_EQ(Saved(u"WMFrontVol"), 0x4040u);
    EXPECT_EQ(Saved(u"VirtCDRom"), 0x0C0Cu) << "a gain set for the selected source";
    const struct {
        const char16_t* name;
        ULONG value;
    } defaults[] = {
        {u"AC97MicVol", 0x0808}, {u"AC97CDMute", 0},        {u"WMMasterVol", 0x7F7F},
        {u"WMCenterVol", 0x007F}, {u"WMBSMute", 0},         {u"InternalSamplerate", 44100},
        {u"DefaultSamplerate", 44100}, {u"SamplerateLocked", 0}, {u"SPDIFSource", 2},
        {u"SPDIFConfig", 0},     {u"DigInConfig", 0},
    };
    for (const auto& value : defaults) {
        EXPECT_EQ(Saved(value.name), value.value) << kernel::ToUtf8(value.name);
    }
}

TEST_F(SettingsTest, ReadAndWriteSettingByName)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const PADAPTERCOMMON adapter = g_Adapters.entries[0];

    EXPECT_EQ(adapter->WriteSetting(u"SensauraEnable", 1), STATUS_SUCCESS);
    EXPECT_EQ(Saved(u"SensauraEnable"), 1u);

    ULONG value = 77;
    EXPECT_EQ(adapter->ReadSetting(u"SensauraEnable", &value), STATUS_SUCCESS);
    EXPECT_EQ(value, 1u);

    value = 77;
    EXPECT_NE(adapter->ReadSetting(u"NoSuchValue", &value), STATUS_SUCCESS);
    EXPECT_EQ(value, 77u) << "a missing value leaves the out value alone";
}

TEST_F(SettingsTest, SensauraEnableIsReadAtStart)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_EQ(StartCard(AddCardWithSettings({{u"SensauraEnable", 1}})), STATUS_SUCCESS);

    EXPECT_FALSE(Hardware(0).sensauraEnable);
    EXPECT_TRUE(Hardware(1).sensauraEnable);
}

TEST_F(SettingsTest, ChannelConfigKnowsTheSpeakerMasks)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    const PADAPTERCOMMON adapter = g_Adapters.entries[0];

    ULONG mask = 0;
    ULONG channels = 0;
    adapter->LoadChannelConfig(&mask, &channels);
    EXPECT_EQ(mask, 3u) << "nothing saved: stereo";
    EXPECT_EQ(channels, 2u);

    const struct {
        ULONG saved;
        ULONG mask;
        ULONG channels;
    } cases[] = {{51, 51, 4}, {263, 263, 4}, {63, 63, 6}, {255, 255, 8}, {7, 3, 2}, {3, 3, 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(adapter->SaveChannelConfig(c.saved), STATUS_SUCCESS);
        EXPECT_EQ(Saved(u"ChannelConfig"), c.saved);
        adapter->LoadChannelConfig(&mask, &channels);
        EXPECT_EQ(mask, c.mask) << c.saved;
        EXPECT_EQ(channels, c.channels) << c.saved;
    }
}

} // namespace
} // namespace krv5test
