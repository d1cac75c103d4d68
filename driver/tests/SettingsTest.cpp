// Persisted settings: what counts as a saved value, saving by the system thread,
// reading and writing by name. Their round trip is in SettingsPersistenceTest.
#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <string>

namespace krv5test {
namespace {

// Period of the settings thread as these tests rely on it, in virtual-clock ticks: 250 ms times
// kTicksPerMillisecond. Running virtual time for this long lets the thread finish one pass.
constexpr ULONGLONG THREAD_CYCLE = 250 * kernel::kTicksPerMillisecond;

// Adds to CardTest two helpers: one preloads a card's settings key before start, the other reads
// back what was saved for the default card.
class SettingsTest : public CardTest {
protected:
    // A card added but not started, with values preloaded under its settings key.
    SimulatedCard& AddCardWithSettings(std::initializer_list<std::pair<std::u16string, ULONG>> values)
    {
        // AddCard only places the board on the bus, so values written now are already in the
        // registry when StartCard reads them.
        SimulatedCard& card = AddCard();
        for (const auto& [name, value] : values) {
            // Each pair becomes a four-byte DWORD value under this card's own Settings key, so
            // other cards never see it.
            kernel::Registry::SetDword(card.SettingsKeyPath(), name, value);
        }
        return card;
    }

    std::optional<ULONG> Saved(std::u16string_view name)
    {
        // Reads from the first card's key and yields std::nullopt when the value is absent, which
        // compares unequal to every number in the EXPECTs.
        return kernel::Registry::QueryDword(Card().SettingsKeyPath(), name);
    }
};

TEST_F(SettingsTest, ValuesWithoutExactlyFourDataBytesAreIgnored)
{
    SimulatedCard& card = AddCard();
    const std::u16string key = card.SettingsKeyPath();
    // A string value and an eight-byte binary value must both be passed over, which leaves the
    // front and rear DAC pairs at their start level 127. A four-byte binary value is taken even
    // though it is not REG_DWORD.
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
    // This first cycle runs before anything is changed, so a value that appears after the later
    // cycle can only come from the changes made below.
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    Hardware().SetOutVolume(OUT_FRONT, 0x40, STEREO_SET_BOTH);
    // The source is chosen before the gain because SetRecordGain applies to the selected source;
    // that is how 0x0C0C ends up under VirtCDRom.
    Hardware().SetRecordSource(RECORD_SOURCE_CD);
    Hardware().SetRecordGain(0, 0x0C, STEREO_SET_BOTH);
    // The setters do not save anything themselves: the new level appears only after the thread's
    // next pass.
    EXPECT_NE(Saved(u"WMFrontVol"), 0x4040u);

    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    // 0x4040 packs the left and right level 0x40 into one DWORD.
    EXPECT_EQ(Saved(u"WMFrontVol"), 0x4040u);
    EXPECT_EQ(Saved(u"VirtCDRom"), 0x0C0Cu) << "a gain set for the selected source";
    // Values that nobody changed are written by the same pass, holding their start-up values.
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
    // entries[0] is the adapter of the only card that has been started.
    const PADAPTERCOMMON adapter = g_Adapters.entries[0];

    EXPECT_EQ(adapter->WriteSetting(u"SensauraEnable", 1), STATUS_SUCCESS);
    EXPECT_EQ(Saved(u"SensauraEnable"), 1u);

    // 77 is a sentinel that shows whether ReadSetting wrote the out value.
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
    // The first card starts with no settings. The second reads SensauraEnable from its own key, so
    // only its hardware object gets the flag.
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
    // With no ChannelConfig value stored, loading falls back to mask 3 with two channels.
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
        // SaveChannelConfig writes the registry at once, without waiting for the settings thread.
        EXPECT_EQ(Saved(u"ChannelConfig"), c.saved);
        adapter->LoadChannelConfig(&mask, &channels);
        EXPECT_EQ(mask, c.mask) << c.saved;
        EXPECT_EQ(channels, c.channels) << c.saved;
    }
}

} // namespace
} // namespace krv5test
