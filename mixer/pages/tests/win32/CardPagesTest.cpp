// The pages end to end under Wine against a krv5-card (the ctest fixture names it in
// KRV5_CARD; KRV5_PAGES_3D says whether 3D sound is to be on before the mixer device is
// first opened, which fixes the device's line layout for the process): a strip dragged
// with the mouse reaches the DAC words, another program's change reaches the strip and
// its button, the record buttons switch the ADC's input selector, a mute mutes the DAC.
#include "mixer/model/tests/win32/MessagePump.h"
#include "mixer/pages/KRV5PagePlayback.h"
#include "mixer/pages/KRV5PagePlayback7_1.h"
#include "mixer/pages/KRV5PageRecord.h"
#include "mixer/pages/tests/win32/CardPages.h"
#include "mixer/pages/tests/win32/PageSheet.h"
#include "mixer/resources/Resource.h"
#include "platform/mixer/VolumeScale.h"
#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace pagetest {
namespace {

using krv5model::test::PumpUntil;
using krv5model::test::ProgramBeside;
using krv5model::test::RunWhilePumping;

constexpr DWORD kWaitMs = 10000;
constexpr int kFrontColumn = 1;
// The DAC's front pair; the ADC's input selector.
constexpr char kFrontLeft[] = "0x00";
constexpr char kFrontRight[] = "0x01";
constexpr char kAdcSelect[] = "0x1B";

// A DAC/ADC codec register as the card host decodes it from the serial link.
unsigned RegisterOfBoard(const std::string& reg)
{
    std::string error;
    const auto client = transport::ControlClient::Connect(transport::CardAddressFromEnvironment(), &error);
    if (!client) {
        ADD_FAILURE() << "no card host: " << error;
        return 0;
    }
    std::string report;
    EXPECT_TRUE(client->QueryBoard(0, &report).Succeeded());
    const size_t section = report.find("DAC/ADC codec:");
    const size_t at = report.find(" " + reg + "=", section);
    if (section == std::string::npos || at == std::string::npos) {
        ADD_FAILURE() << "no codec register " << reg << " in\n" << report;
        return 0;
    }
    return static_cast<unsigned>(std::strtoul(report.c_str() + at + reg.size() + 2, nullptr, 16));
}

// The DAC word of an audible channel at a mixer level: the level is linear in dB from
// -128 dB to 0 dB, the DAC counts 1 dB steps up from -128 dB (the top step is its
// 0 dB), and the word carries the update bits 0x180.
unsigned DacWord(uint32_t level)
{
    const krv5mixer::DbRange dac{static_cast<int32_t>(0xFF800000), 0, 0x10000};
    const int64_t db = krv5mixer::LevelToDb(level, dac);
    const int64_t step = (0x8000 - int64_t(dac.minimum) + db) / 0x10000;
    return 0x180 + static_cast<unsigned>(std::min<int64_t>(step, 127));
}

// krv5mix.exe, a program of its own, sets a control; its exit code (-1: did not end).
int SetByAnotherProgram(uint32_t controlId, const std::string& values)
{
    return RunWhilePumping(ProgramBeside("krv5mix.exe"), "set " + std::to_string(controlId) + " " + values, kWaitMs);
}

class CardPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        ::SetCursorPos(1270, 1010);
        const char* const sound3d = std::getenv("KRV5_PAGES_3D");
        const unsigned long value = sound3d != nullptr && std::string(sound3d) == "1" ? 1 : 0;
        std::string error;
        ASSERT_TRUE(card.Open(&value, &error)) << error;
        ASSERT_EQ(card.Host().Sound3dAtStart(), value);
        if (card.SevenOne()) {
            playback = std::make_unique<CKRV5PagePlayback7_1>(card.Model());
        } else {
            playback = std::make_unique<CKRV5PagePlayback>(card.Model());
        }
    }

    CMixerSliderEx& Front() { return *StripAt(*playback, IDC_COLUMN_STRIP + kFrontColumn); }
    CMixerButton& FrontMute() { return *ButtonAt(*playback, IDC_COLUMN_MUTE + kFrontColumn); }

    CardPages card;
    std::unique_ptr<CKRV5StripPage> playback;
};

TEST_F(CardPagesTest, DraggingTheFrontStripSetsTheDacWordsTheArithmeticGives)
{
    CardPages& c = card;
    const PageSheet sheet(*playback);
    EXPECT_STREQ(Front().LineInfo().szName, "Front") << "the line map of this run's layout";
    // Loud and centred, unmuted.
    const uint32_t frontVolume = Front().Link().ControlId();
    const uint32_t frontMute = FrontMute().Link().ControlId();
    ASSERT_TRUE(c.Model()->SetBooleanValue(frontMute, 0));
    ASSERT_TRUE(c.Model()->SetUnsignedPair(frontVolume, 65535, 65535));
    // Both sliders: a strip already at full volume shows the volume before the notice
    // of this change arrives.
    ASSERT_TRUE(PumpUntil(
        [&] { return Front().VolumeSlider()->GetPos() == 0 && Front().BalanceSlider()->GetPos() == 0; }, kWaitMs));

    // Press on the thumb, move down in the channel, let go: the mouse's own messages.
    CAudioSlider& slider = *Front().VolumeSlider();
    RECT thumb = {};
    slider.GetThumbRect(&thumb);
    const int x = (thumb.left + thumb.right) / 2;
    const int y = (thumb.top + thumb.bottom) / 2;
    ::SendMessageA(slider.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int dy = 4; dy <= 60; dy += 4) {
        ::SendMessageA(slider.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy));
    }
    ::SendMessageA(slider.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 60));
    PumpPending();

    const int rmax = slider.GetRangeMax();
    const int p = slider.GetPos();
    ASSERT_GT(p, 0) << "the thumb moved";
    ASSERT_LT(p, rmax);
    // Centred balance: both channels (rmax - p) × span / rmax.
    const uint32_t level = static_cast<uint32_t>(uint64_t(rmax - p) * 65535 / uint32_t(rmax));
    uint32_t left = 0;
    uint32_t right = 0;
    ASSERT_TRUE(c.Model()->GetUnsignedPair(frontVolume, &left, &right));
    EXPECT_EQ(left, level);
    EXPECT_EQ(right, level);
    EXPECT_EQ(RegisterOfBoard(kFrontLeft), DacWord(level));
    EXPECT_EQ(RegisterOfBoard(kFrontRight), DacWord(level));

    // The mute button mutes both DAC channels and gives the words back.
    ::SendMessageA(FrontMute().m_hWnd, BM_CLICK, 0, 0);
    PumpPending();
    EXPECT_EQ(RegisterOfBoard(kFrontLeft), 0x100u);
    EXPECT_EQ(RegisterOfBoard(kFrontRight), 0x100u);
    ::SendMessageA(FrontMute().m_hWnd, BM_CLICK, 0, 0);
    PumpPending();
    EXPECT_EQ(RegisterOfBoard(kFrontLeft), DacWord(level));
}

TEST_F(CardPagesTest, AnotherProgramsChangeMovesTheStripAndItsButton)
{
    const PageSheet sheet(*playback);
    const uint32_t frontVolume = Front().Link().ControlId();
    const uint32_t frontMute = FrontMute().Link().ControlId();
    ASSERT_TRUE(card.Model()->SetBooleanValue(frontMute, 0));
    ASSERT_TRUE(card.Model()->SetUnsignedPair(frontVolume, 65535, 65535));
    ASSERT_TRUE(PumpUntil([&] { return Front().VolumeSlider()->GetPos() == 0 && FrontMute().GetCheck() == BST_UNCHECKED; },
                          kWaitMs));

    // Left silent, right at full: the loudest channel is at the top, the balance right.
    ASSERT_EQ(SetByAnotherProgram(frontVolume, "0 65535"), 0);
    ASSERT_EQ(SetByAnotherProgram(frontMute, "1"), 0);
    const int rmax = Front().BalanceSlider()->GetRangeMax();
    EXPECT_TRUE(PumpUntil([&] { return Front().BalanceSlider()->GetPos() == rmax; }, kWaitMs));
    EXPECT_EQ(Front().VolumeSlider()->GetPos(), 0);
    EXPECT_TRUE(PumpUntil([&] { return FrontMute().GetCheck() == BST_CHECKED; }, kWaitMs));
}

TEST_F(CardPagesTest, TheRecordButtonsSwitchTheAdcInputSelector)
{
    CKRV5PageRecord record(card.Model());
    const PageSheet sheet(record);
    // Column: Mix, SPDIF, Mic, Aux, Line, CD. The selector word of each analog input.
    struct Case {
        int column;
        unsigned select;
    };
    for (const Case& c : {Case{4, 0x22}, Case{2, 0x33}, Case{3, 0x11}, Case{5, 0x00}, Case{0, 0x44}}) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        ::SendMessageA(::GetDlgItem(record.m_hWnd, IDC_COLUMN_SELECT + c.column), BM_CLICK, 0, 0);
        PumpPending();
        EXPECT_EQ(RegisterOfBoard(kAdcSelect), c.select);
        EXPECT_TRUE(PumpUntil(
            [&] { return ButtonAt(record, IDC_COLUMN_SELECT + c.column)->GetCheck() == BST_CHECKED; }, kWaitMs));
    }
}

} // namespace
} // namespace pagetest
