// The settings' way to the registry file and back: a change is saved before the
// system thread's cycle ends, and the next start of the device applies what the
// file holds.
#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace krv5test {
namespace {

constexpr ULONGLONG MILLISECOND = kernel::kTicksPerMillisecond;
constexpr ULONGLONG THREAD_CYCLE = 250 * MILLISECOND;

// The registry is kept in a file of the test's own, as the card host keeps it.
class SettingsPersistenceTest : public CardTest {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("krv5-settings-" + std::to_string(getpid()) + ".reg");
        std::filesystem::remove(path_);
        ASSERT_EQ(kernel::Registry::Open(path_.string()), STATUS_SUCCESS);
        CardTest::SetUp();
    }

    void TearDown() override
    {
        kernel::Registry::Close();
        std::filesystem::remove(path_);
    }

    std::optional<ULONG> Saved(std::u16string_view name)
    {
        return kernel::Registry::QueryDword(Card().SettingsKeyPath(), name);
    }

    // A stop waits for the card's system thread, which ends at the end of its cycle.
    std::filesystem::path path_;
};

TEST_F(SettingsPersistenceTest, AChangeAnywhereInTheCycleIsSavedWithin250Milliseconds)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // The start-up's own save; from here on the cycles start on multiples of 250 ms.
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    const struct {
        ULONGLONG phase; // into the cycle
        std::function<void(CHardware&)> change;
        const char16_t* name;
        ULONG saved;
    } cases[] = {
        {0, [](CHardware& hw) { hw.SetOutMute(OUT_CENTER, 1); }, u"WMCenterMute", 1},
        {60 * MILLISECOND, [](CHardware& hw) { hw.SetAc97Mute(AC97_LINE_LINE, 1); }, u"AC97LineMute", 1},
        {90 * MILLISECOND,
         [](CHardware& hw) { hw.SetAc97Volume(AC97_LINE_AUX, 0x11, STEREO_SET_BOTH); },
         u"AC97AuxVol",
         0x1111},
        {120 * MILLISECOND, [](CHardware& hw) { hw.SetSampleRate(96000); }, u"InternalSamplerate", 96000},
        {180 * MILLISECOND, [](CHardware& hw) { hw.SetSpdifConfig(0x10004); }, u"SPDIFConfig", 0x10004},
        {240 * MILLISECOND,
         [](CHardware& hw) { hw.SetOutVolume(OUT_BACK_SURROUND, 0x22, STEREO_SET_BOTH); },
         u"WMBSVol",
         0x2222},
    };
    ULONGLONG phase = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(kernel::ToUtf8(c.name));
        ASSERT_TRUE(kernel::RunVirtualTime(c.phase - phase));
        phase = c.phase;

        c.change(Hardware());
        EXPECT_NE(Saved(c.name), c.saved) << "the system thread saves it, not the change";
        ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));
        EXPECT_EQ(Saved(c.name), c.saved);
    }
}

TEST_F(SettingsPersistenceTest, TheNextStartAppliesWhatTheFileHolds)
{
    SimulatedCard& card = AddCard();
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);
    Hardware().SetOutVolume(OUT_FRONT, 0x30, STEREO_SET_BOTH);
    Hardware().SetOutMute(OUT_REAR, 1);
    Hardware().SetAc97Mute(AC97_LINE_MIC, 1);
    Hardware().SetSampleRate(48000);
    Hardware().SetSpdifConfig(0x10000);
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));
    ASSERT_EQ(StopCard(card), STATUS_SUCCESS);

    // Only the file is left of the registry.
    kernel::Registry::Close();
    kernel::Registry::Clear();
    ASSERT_FALSE(kernel::Registry::KeyExists(card.SettingsKeyPath()));
    ASSERT_EQ(kernel::Registry::Open(path_.string()), STATUS_SUCCESS);
    EXPECT_EQ(Saved(u"WMFrontVol"), 0x3030u);

    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);

    const sim::Envy24htBoard& board = card.Board();
    EXPECT_EQ(DacRegister(board, 0), DacLevel(0x30));
    EXPECT_EQ(DacRegister(board, 1), DacLevel(0x30));
    EXPECT_EQ(DacRegister(board, 2), DAC_MUTED);
    EXPECT_EQ(DacRegister(board, 3), DAC_MUTED);
    EXPECT_EQ(Ac97Register(board, 0x0E), 0x8000);
    EXPECT_EQ(MultitrackByte(board, MT_RATE), 0) << "48000 Hz";
    EXPECT_EQ(ControllerByte(board, CTRL_SPDIF_CONFIG) & CTRL_SPDIF_OUT_ENABLE, CTRL_SPDIF_OUT_ENABLE);
    EXPECT_EQ(Hardware().currentRate, 48000u);
}

} // namespace
} // namespace krv5test
