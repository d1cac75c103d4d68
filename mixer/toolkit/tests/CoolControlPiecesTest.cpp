// The pieces every skinned control is made of: hover tracking on the real cursor,
// the parent's background under a control, the standard procedure run without
// painting, and the scheme a control embeds.
#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolHoverTracker.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolOwnedScheme.h"
#include "mixer/toolkit/CoolParentBackground.h"
#include "mixer/toolkit/CoolWithoutPainting.h"
#include "mixer/toolkit/tests/Surface.h"

#include <gtest/gtest.h>

namespace {

using toolkittest::Surface;

// A parent that answers for its background with a picture it was given.
struct PictureParent {
    // The picture handed back for WM_COOL_GETBKBITMAP, the screen rectangle for WM_COOL_GETBKRECT,
    // and whether the bitmap query reports success.
    CCoolBitmap* picture = nullptr;
    RECT screenRect = {};
    bool answers = true;
};

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is set only after CreateWindowExA returns, so messages during creation find null
    // and go to DefWindowProcA.
    auto* parent = reinterpret_cast<PictureParent*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (parent != nullptr && message == WM_COOL_GETBKBITMAP) {
        *reinterpret_cast<CCoolBitmap**>(lParam) = parent->picture;
        return parent->answers ? 1 : 0;
    }
    if (parent != nullptr && message == WM_COOL_GETBKRECT) {
        *reinterpret_cast<RECT*>(lParam) = parent->screenRect;
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ControlPiecesTest : public ::testing::Test {
protected:
    // Registered in SetUp and unregistered in TearDown; a class left registered would make the
    // next registration fail.
    static constexpr char kClass[] = "Krv5PictureParent";

    void SetUp() override
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = ParentProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        // A topmost popup with no frame at (100, 100), 200 × 100, so its window rectangle is also
        // its client area on screen.
        m_parent = CreateWindowExA(WS_EX_TOPMOST, kClass, "", WS_POPUP | WS_VISIBLE, 100, 100,
                                   200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_parent, nullptr);
        SetWindowLongPtrA(m_parent, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_picture));
        // Child at (30, 20) inside the parent, 40 × 30, so its client origin is at screen (130,
        // 120).
        m_child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 30, 20, 40, 30,
                                  m_parent, nullptr, nullptr, nullptr);
        ASSERT_NE(m_child, nullptr);
    }

    void TearDown() override
    {
        DestroyWindow(m_parent);
        UnregisterClassA(kClass, GetModuleHandleA(nullptr));
    }

    PictureParent m_picture;
    HWND m_parent = nullptr;
    HWND m_child = nullptr;
};

TEST_F(ControlPiecesTest, TheHoverEndsAtTheFirstTickThatFindsTheCursorOutside)
{
    // 676 is the timer id the tracker answers to; ticks with other ids are ignored.
    CCoolHoverTracker hover(676);
    SetCursorPos(150, 130); // over the parent
    // The first move starts tracking and returns true; the next finds it running and returns
    // false.
    EXPECT_TRUE(hover.OnMouseMove(m_parent));
    EXPECT_FALSE(hover.OnMouseMove(m_parent)) << "a running tracker is not started again";
    EXPECT_TRUE(hover.IsHovering());
    EXPECT_FALSE(hover.OnTimer(m_parent, 676)) << "the cursor is still inside";
    EXPECT_FALSE(hover.OnTimer(m_parent, 5)) << "another timer's tick";
    SetCursorPos(600, 600);
    // The first tick with the cursor at (600, 600), outside the parent, ends the hover and returns
    // true.
    EXPECT_TRUE(hover.OnTimer(m_parent, 676));
    EXPECT_FALSE(hover.IsHovering());
    EXPECT_FALSE(hover.OnTimer(m_parent, 676)) << "a stopped tracker ends nothing";
}

TEST_F(ControlPiecesTest, AControlCopiesThePartOfItsParentsPictureUnderIt)
{
    // A picture with one marked pixel where the child's client origin lies.
    Surface source(200, 100, RGB(10, 20, 30));
    // The parent's rectangle starts at (100, 100) and the child's client origin is at (130, 120),
    // an offset of (30, 20). So this pixel must land at the target's (0, 0), and (1, 1) keeps the
    // base colour.
    source.Fill({30, 20, 31, 21}, RGB(200, 0, 0));
    CCoolBitmap picture;
    // The source is copied into a CCoolBitmap because that is the type the parent hands over.
    ASSERT_TRUE(picture.CreateCompatible(source.Dc(), 200, 100));
    {
        const HDC memory = CreateCompatibleDC(source.Dc());
        const HGDIOBJ old = SelectObject(memory, picture.Handle());
        BitBlt(memory, 0, 0, 200, 100, source.Dc(), 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    m_picture.picture = &picture;
    GetWindowRect(m_parent, &m_picture.screenRect);

    Surface target(40, 30, RGB(0, 0, 0));
    ASSERT_TRUE(CoolCopyParentBackground(m_child, target.Dc(), 40, 30));
    EXPECT_EQ(target.At(0, 0), RGB(200, 0, 0));
    EXPECT_EQ(target.At(1, 1), RGB(10, 20, 30));

    Surface untouched(40, 30, RGB(1, 2, 3));
    // Two ways to fail: the parent answers 0, or it answers 1 with a null picture. Both must leave
    // the target unpainted.
    m_picture.answers = false;
    EXPECT_FALSE(CoolCopyParentBackground(m_child, untouched.Dc(), 40, 30));
    m_picture.answers = true;
    m_picture.picture = nullptr;
    EXPECT_FALSE(CoolCopyParentBackground(m_child, untouched.Dc(), 40, 30));
    EXPECT_EQ(untouched.At(0, 0), RGB(1, 2, 3));
}

TEST_F(ControlPiecesTest, TheStandardHandlingRunsHiddenAndTheStyleComesBack)
{
    // The callback runs while WS_VISIBLE is cleared. Its return value is passed through, and a
    // style bit it adds survives the restore.
    const LRESULT result = CoolWithoutPainting(m_child, [&] {
        EXPECT_FALSE(GetWindowLongPtrA(m_child, GWL_STYLE) & WS_VISIBLE);
        SetWindowLongPtrA(m_child, GWL_STYLE, GetWindowLongPtrA(m_child, GWL_STYLE) | SS_CENTER);
        return LRESULT{42};
    });
    EXPECT_EQ(result, 42);
    const LONG_PTR style = GetWindowLongPtrA(m_child, GWL_STYLE);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & SS_CENTER) << "a style change made by the handling is kept";

    ShowWindow(m_child, SW_HIDE);
    // Visibility is put back to what it was before, so a hidden window is not shown.
    CoolWithoutPainting(m_child, [] { return LRESULT{0}; });
    EXPECT_FALSE(GetWindowLongPtrA(m_child, GWL_STYLE) & WS_VISIBLE) << "a hidden window stays hidden";
}

struct StyledOwner {
    // The highest style this owner accepts. PlainOwner declares none, and its scheme refuses style
    // 1.
    static constexpr int kMaxSchemeStyle = 1;
    void OnSchemeChanged() { ++drops; }
    int drops = 0;
};

struct PlainOwner {
    void OnSchemeChanged() { ++drops; }
    int drops = 0;
};

TEST(CoolOwnedScheme, AStyleIsTakenOnlyUpToTheOwnersHighestAndOnlyWhenItChanges)
{
    StyledOwner owner;
    CCoolOwnedScheme<StyledOwner> scheme(owner);
    // Reset after construction so only SetStyle's drops count; the cases run in order and the
    // counts are cumulative.
    owner.drops = 0;
    struct Case {
        int style;
        BOOL answer;
        int styleAfter;
        int drops;
    };
    // Negative and above-maximum styles are refused, and the current style is accepted without a
    // drop. Each real change drops exactly once.
    const Case cases[] = {{0, TRUE, 0, 0}, {2, FALSE, 0, 0}, {-1, FALSE, 0, 0},
                          {1, TRUE, 1, 1}, {1, TRUE, 1, 1},  {0, TRUE, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(scheme.SetStyle(c.style), c.answer);
        EXPECT_EQ(scheme.Style(), c.styleAfter);
        EXPECT_EQ(owner.drops, c.drops);
    }

    PlainOwner plain;
    CCoolOwnedScheme<PlainOwner> refusing(plain);
    EXPECT_FALSE(refusing.SetStyle(1));
    // A colour change on the embedded scheme calls the owner's OnSchemeChanged.
    refusing.SetColor(4, RGB(1, 2, 3));
    EXPECT_GT(plain.drops, 0) << "a colour change reaches the owner";
}

} // namespace
