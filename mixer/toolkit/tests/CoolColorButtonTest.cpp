// CCoolColorButton in a real window: its swatch on screen, and the click that asks
// the colour chooser (replaced here by an answer the test gives).
#include "mixer/toolkit/CoolColorButton.h"
#include "mixer/toolkit/tests/ButtonFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace buttontest {
namespace {

using Role = CCoolColorScheme;

// What the chooser was asked, and how it answers.
struct ChooserCall {
    // The struct is copied by value, but its lpCustColors pointer still points into the button's
    // own buffer, so the 16 custom colours are copied into custom separately.
    CHOOSECOLORA asked;
    std::vector<COLORREF> custom;
};
// Each call to the fake chooser is recorded here; SetUp clears it, so a test counts only its own
// calls.
std::vector<ChooserCall> g_calls;
// g_confirm picks whether the fake reports OK or Cancel. g_answer is written to rgbResult only
// when confirming, so a cancelled call leaves rgbResult as the button filled it in.
bool g_confirm = false;
COLORREF g_answer = 0;

// Reads 16 entries from lpCustColors, the size of the Windows custom-colour array.
BOOL WINAPI FakeChooser(CHOOSECOLORA* choice)
{
    g_calls.push_back({*choice, std::vector<COLORREF>(choice->lpCustColors,
                                                      choice->lpCustColors + 16)});
    if (g_confirm) {
        choice->rgbResult = g_answer;
    }
    return g_confirm ? TRUE : FALSE;
}

class ColorButtonTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        g_calls.clear();
        // The previous chooser is kept so that TearDown can put it back; otherwise later tests
        // would still reach this fake.
        m_previous = CCoolColorButton::SetColorChooser(&FakeChooser);
    }
    void TearDown() override
    {
        // The chooser is restored before the base fixture tears down its windows.
        CCoolColorButton::SetColorChooser(m_previous);
        ButtonTest::TearDown();
    }

    CCoolColorButton::ColorChooser m_previous = nullptr;
};

TEST_F(ColorButtonTest, TheSwatchStartsInTheFaceColourAndShowsTheColourItIsGiven)
{
    CCoolColorButton& swatch = Make<CCoolColorButton>("", BS_PUSHBUTTON, {10, 10, 90, 40});
    // A new button's swatch has the face colour of a default scheme, before SetSwatchColor is ever
    // called.
    EXPECT_EQ(swatch.GetSwatchColor(), Role().Color(Role::kFace));
    swatch.SetSwatchColor(RGB(200, 30, 40));
    EXPECT_EQ(swatch.GetSwatchColor(), RGB(200, 30, 40));
    const Shot shot(swatch);
    // On a button 80 by 30, (40,15) lies inside the swatch. (3,3) is on its frame, which is the
    // face colour scaled by 0.5. (2,2) lies outside the frame and shows the plain face.
    EXPECT_EQ(shot.At(40, 15), RGB(200, 30, 40));
    EXPECT_EQ(shot.At(3, 3), CoolScaleColor(kFace, 0.5f)) << "the swatch's frame";
    EXPECT_EQ(shot.At(2, 2), kFace);
}

TEST_F(ColorButtonTest, ASideSwatchIsASquareOppositeItsCaption)
{
    struct Case {
        DWORD align;
        int swatchX; // inside the square
        int faceX;   // beside it
    };
    // The button is 120 wide. With BS_RIGHT the square is at the left, so x=15 is inside it and
    // x=50 beside it. With BS_LEFT the square is at the right edge, so x=105 is inside and x=70
    // beside it.
    const Case cases[] = {{BS_RIGHT, 15, 50}, {BS_LEFT, 105, 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        CCoolColorButton& swatch =
            Make<CCoolColorButton>("", BS_PUSHBUTTON | c.align, {10, 10, 130, 40});
        swatch.SetSwatchColor(RGB(0, 90, 200));
        const Shot shot(swatch);
        EXPECT_EQ(shot.At(c.swatchX, 15), RGB(0, 90, 200));
        EXPECT_EQ(shot.At(c.faceX, 15), kFace);
        // Each case builds its own button, so the previous one is removed before the next is made.
        swatch.DestroyWindow();
    }
}

TEST_F(ColorButtonTest, AClickAsksTheChooserWithTheSwatchPreselectedAndTheCustomColoursOfTheScheme)
{
    // Distinct selection colours make their slots in the custom list recognisable: high comes
    // fourth and low fifth.
    m_parent.scheme.SetColor(Role::kSelectionLow, RGB(1, 2, 3));
    m_parent.scheme.SetColor(Role::kSelectionHigh, RGB(4, 5, 6));
    CCoolColorButton& swatch = Make<CCoolColorButton>("", BS_PUSHBUTTON, {10, 10, 90, 40});
    swatch.SetSwatchColor(RGB(70, 80, 90));
    // The chooser cancels, so only the request itself is checked here, not its result.
    g_confirm = false;
    SendMessageA(swatch, BM_CLICK, 0, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    const ChooserCall& call = g_calls.front();
    EXPECT_EQ(call.asked.lStructSize, sizeof(CHOOSECOLORA));
    EXPECT_EQ(call.asked.rgbResult, RGB(70, 80, 90));
    // Only these two flags are required; the button may set others as well.
    EXPECT_EQ(call.asked.Flags & (CC_RGBINIT | CC_FULLOPEN), static_cast<DWORD>(CC_RGBINIT | CC_FULLOPEN));
    EXPECT_EQ(call.asked.hwndOwner, m_parent.m_hWnd);
    const COLORREF white = RGB(255, 255, 255);
    // The 16 custom colours in order: face, text and luminance of the parent's scheme, selection
    // high then low, three whites, then eight system colours.
    const std::vector<COLORREF> expected = {
        m_parent.scheme.Color(Role::kFace), m_parent.scheme.Color(Role::kText),
        m_parent.scheme.Color(Role::kLuminance), RGB(4, 5, 6), RGB(1, 2, 3),
        white, white, white,
        GetSysColor(COLOR_BACKGROUND), GetSysColor(COLOR_ACTIVECAPTION),
        GetSysColor(COLOR_GRADIENTACTIVECAPTION), GetSysColor(COLOR_INFOBK),
        GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DLIGHT),
        GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNSHADOW)};
    EXPECT_EQ(call.custom, expected);
}

TEST_F(ColorButtonTest, AConfirmedChoiceBecomesTheSwatchAndTheParentSeesTheClickACancelledOneNeither)
{
    CCoolColorButton& swatch = Make<CCoolColorButton>("", BS_PUSHBUTTON, {10, 10, 90, 40});
    swatch.SetSwatchColor(RGB(70, 80, 90));

    // On a cancelled click g_answer is never written, so the swatch, its pixels and the parent's
    // BN_CLICKED count all stay as they were.
    g_confirm = false;
    g_answer = RGB(10, 200, 30);
    SendMessageA(swatch, BM_CLICK, 0, 0);
    EXPECT_EQ(swatch.GetSwatchColor(), RGB(70, 80, 90));
    EXPECT_EQ(m_parent.CountOf(BN_CLICKED), 0);
    EXPECT_EQ(Shot(swatch).At(40, 15), RGB(70, 80, 90));

    // The confirmed click is the second call to the chooser. Its answer becomes the swatch, is
    // painted, and is reported to the parent exactly once.
    g_confirm = true;
    SendMessageA(swatch, BM_CLICK, 0, 0);
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(swatch.GetSwatchColor(), RGB(10, 200, 30));
    EXPECT_EQ(m_parent.CountOf(BN_CLICKED), 1);
    EXPECT_EQ(Shot(swatch).At(40, 15), RGB(10, 200, 30));
}

} // namespace
} // namespace buttontest
