// CCoolDialog between real windows: the colours it takes from the window that opens
// it, its cached background, and the places its controls keep when it is resized.
#include "mixer/toolkit/CoolEdit.h"
#include "mixer/toolkit/CoolListCtrl.h"
#include "mixer/toolkit/CoolTabCtrl.h"
#include "mixer/toolkit/tests/DialogTestSupport.h"

#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using toolkittest::Capture;
using toolkittest::PlacedDialog;
using toolkittest::Pump;
using toolkittest::SkinnedContainer;

// Colour indices given to the container's scheme, paired in order with chosen below; index 0 takes
// chosen[0], which the capture then finds over the whole dialog.
constexpr int kChosen[] = {0, 8, 4, 10, 11};

class CoolDialogTest : public ::testing::Test {
protected:
    // Registers the tab and list view classes once for the suite, before any control is made.
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
    }
    void SetUp() override { toolkittest::ParkPointer(); }
};

// Opened with the container as parent, the dialog must copy each of the kColorCount colours and
// the render mode.
TEST_F(CoolDialogTest, OpenedFromASkinnedContainerItShowsTheContainersChosenColoursAndRenderMode)
{
    SkinnedContainer container;
    ASSERT_NE(container.window, nullptr);
    container.scheme.SetRenderMode(CCoolColorScheme::kRenderDerive); // flat faces
    const COLORREF chosen[] = {RGB(20, 110, 40), RGB(200, 190, 10), RGB(30, 60, 220),
                               RGB(1, 2, 3), RGB(4, 5, 6)};
    for (int i = 0; i < 5; ++i) {
        container.scheme.SetColor(kChosen[i], chosen[i]);
    }
    PlacedDialog dialog;
    ASSERT_TRUE(dialog.Open(container.window, {340, 40, 540, 160}));
    Pump();

    for (int index = 0; index < CCoolColorScheme::kColorCount; ++index) {
        EXPECT_EQ(dialog.Scheme().Color(index), container.scheme.Color(index)) << index;
    }
    EXPECT_EQ(dialog.Scheme().RenderMode(), CCoolColorScheme::kRenderDerive);
    const Capture shown(dialog.GetSafeHwnd());
    // Tolerance 0 counts exact matches only, so every captured pixel must be chosen[0].
    EXPECT_EQ(shown.Count(chosen[0], 0), shown.Width() * shown.Height())
        << "the flat face in the container's background colour";
}

// A STATIC window carries no scheme, so the dialog keeps a default-constructed scheme and render
// mode 9.
TEST_F(CoolDialogTest, OpenedFromAPlainWindowItKeepsTheToolkitDefaults)
{
    const HWND plain = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 20,
                                       100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    PlacedDialog dialog;
    ASSERT_TRUE(dialog.Open(plain, {340, 40, 540, 160}));
    Pump();

    const CCoolColorScheme defaults;
    for (int index = 0; index < CCoolColorScheme::kColorCount; ++index) {
        EXPECT_EQ(dialog.Scheme().Color(index), defaults.Color(index)) << index;
    }
    EXPECT_EQ(dialog.Scheme().RenderMode(), 9u);
    // The lit background: the highlight at the light point (0, 0), the shadow far off.
    const Capture shown(dialog.GetSafeHwnd());
    // The dialog is 200x120 from its rectangle, so 199,119 is its bottom-right pixel; both checks
    // allow 12 per channel.
    EXPECT_TRUE(Capture::Near(shown.At(2, 2), defaults.Color(CCoolColorScheme::kHighlight), 12))
        << std::hex << shown.At(2, 2);
    EXPECT_TRUE(Capture::Near(shown.At(199, 119), defaults.Color(CCoolColorScheme::kShadow), 12))
        << std::hex << shown.At(199, 119);
    DestroyWindow(plain);
}

// Without a parent the dialog answers the background queries itself with 1: a bitmap 200 wide, as
// its rectangle 340..540, and the screen rectangle it was placed at.
TEST_F(CoolDialogTest, ItAnswersAsAContainerWithItsBackgroundAndPassesChangesOn)
{
    PlacedDialog dialog;
    ASSERT_TRUE(dialog.Open(nullptr, {340, 40, 540, 160}));
    CCoolEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE, RECT{10, 10, 110, 34}, &dialog, 100));
    Pump();

    CCoolBitmap* picture = nullptr;
    ASSERT_EQ(dialog.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&picture)), 1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 200);
    RECT screen = {};
    ASSERT_EQ(dialog.SendMessage(WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(&screen)), 1);
    EXPECT_EQ(screen.left, 340);
    EXPECT_EQ(screen.bottom, 160);
    EXPECT_EQ(dialog.SendMessage(WM_COOL_GETANCHOR, 0, 0), 0) << "a container has no anchor";

    // A colour set on the dialog reaches its child edit, which derives colour 6 from it through
    // CoolScaleColor with 3.
    ASSERT_EQ(dialog.SendMessage(WM_COOL_SETCOLOR, 4, RGB(100, 0, 0)), 1);
    EXPECT_EQ(edit.Scheme().Color(4), RGB(100, 0, 0));
    EXPECT_EQ(edit.Scheme().Color(6), CoolScaleColor(RGB(100, 0, 0), 3));
}

// A dialog with one control of each kind, measured at their first paint.
class ResizedDialogTest : public CoolDialogTest {
protected:
    // Opens a 300x200 dialog in derive mode, adds an edit made through CreateEx on the raw window,
    // a list, and a tab control with two tabs, then pumps so each paints once.
    void SetUp() override
    {
        CoolDialogTest::SetUp();
        ASSERT_TRUE(m_dialog.Open(nullptr, {340, 40, 640, 240}));
        m_dialog.SendMessage(WM_COOL_SETRENDERMODE, 0, CCoolColorScheme::kRenderDerive);
        ASSERT_TRUE(m_edit.CreateEx(WS_EX_CLIENTEDGE, TEXT("EDIT"), TEXT("name"),
                                    WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 120, 24,
                                    m_dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(101)));
        ASSERT_TRUE(m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER,
                                  RECT{10, 50, 150, 150}, &m_dialog, 102));
        ASSERT_TRUE(m_tabs.Create(WS_VISIBLE, RECT{160, 10, 290, 60}, &m_dialog, 103));
        m_tabs.InsertItem(0, TEXT("One"));
        m_tabs.InsertItem(1, TEXT("Two"));
        Pump();
    }

    // GetWindowRect gives screen coordinates; MapWindowPoints with a count of 2 treats the RECT as
    // two POINTs and converts both into the parent's client coordinates.
    static RECT PlaceIn(HWND child, HWND parent)
    {
        RECT r = {};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    PlacedDialog m_dialog;
    CCoolEdit m_edit;
    CCoolListCtrl m_list;
    CCoolTabCtrl m_tabs;
};

TEST_F(ResizedDialogTest, EveryControlGoesBackToItsMeasuredPlaceAndTheDialogRepaints)
{
    struct Control {
        CWnd* window;
        RECT measured;
    };
    // The edit was made at 10,10 with size 120x24, so its place is 10,10,130,34.
    const Control controls[] = {{&m_edit, {10, 10, 130, 34}},
                                {&m_list, {10, 50, 150, 150}},
                                {&m_tabs, {160, 10, 290, 60}}};
    for (const Control& c : controls) {
        // Moved away by code first, so only the resize can bring each back.
        MoveWindow(c.window->GetSafeHwnd(), 200, 150, 40, 20, TRUE); // moved by code
    }
    Pump();
    SetWindowPos(m_dialog.GetSafeHwnd(), nullptr, 0, 0, 360, 260, SWP_NOMOVE | SWP_NOZORDER);
    Pump();

    for (const Control& c : controls) {
        SCOPED_TRACE(c.window->GetRuntimeClass()->m_lpszClassName);
        const RECT place = PlaceIn(c.window->GetSafeHwnd(), m_dialog.GetSafeHwnd());
        EXPECT_EQ(place.left, c.measured.left);
        EXPECT_EQ(place.top, c.measured.top);
        EXPECT_EQ(place.right, c.measured.right);
        EXPECT_EQ(place.bottom, c.measured.bottom);
    }
    // The background was made again for the new size and covers the grown area.
    const Capture shown(m_dialog.GetSafeHwnd());
    const COLORREF face = m_dialog.Scheme().Color(CCoolColorScheme::kFace);
    // The strips x 300..360 and y 200..260 lie beyond the first 300x200 size; every pixel there
    // must be exactly the face colour.
    EXPECT_EQ(shown.Count(face, 0, RECT{300, 0, 360, 260}), 60 * 260);
    EXPECT_EQ(shown.Count(face, 0, RECT{0, 200, 360, 260}), 360 * 60);
    CCoolBitmap* picture = nullptr;
    m_dialog.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&picture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 360);
    EXPECT_EQ(picture->Height(), 260);
}

// Forty rounds of colour, render mode and size changes, typing, list rows and tab switches, the
// list emptied in rounds 9, 19, 29 and 39; the live GDI count must end where it began.
TEST_F(ResizedDialogTest, SchemeChangesResizesAndTypingLeaveTheLiveGdiCountAsItWas)
{
    ::SetFocus(m_edit.GetSafeHwnd());
    Pump();
    const int before = AfxGdiLiveObjects();
    for (int round = 0; round < 40; ++round) {
        m_dialog.SendMessage(WM_COOL_SETCOLOR, 4, RGB(round * 5, 80, 200 - round));
        m_dialog.SendMessage(WM_COOL_SETRENDERMODE, 0, round % 2 == 0 ? 9 : 8);
        SetWindowPos(m_dialog.GetSafeHwnd(), nullptr, 0, 0, 300 + round % 3, 200,
                     SWP_NOMOVE | SWP_NOZORDER);
        m_edit.SendMessage(WM_CHAR, 'a' + round % 26, 1);
        m_list.InsertItem(0, TEXT("row"));
        if (round % 10 == 9) {
            m_list.DeleteAllItems();
        }
        m_tabs.SetCurSel(round % 2);
        InvalidateRect(m_tabs.GetSafeHwnd(), nullptr, TRUE);
        Pump();
    }
    EXPECT_EQ(AfxGdiLiveObjects(), before);
}

} // namespace
