// CCoolTabCtrl under real clicks and keys: a tab change happens only on a tab, and
// in a property sheet only when the active page lets itself be left.
#include "mixer/toolkit/CoolTabCtrl.h"
#include "mixer/toolkit/tests/DialogTestResources.h"
#include "mixer/toolkit/tests/DialogTestSupport.h"

#include "platform/mfc/PropertySheet.h"

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using toolkittest::Capture;
using toolkittest::PlacedDialog;
using toolkittest::Pump;

// A click as the system delivers it: the pointer there first, so that the message
// carries that position, then the button posted to the control.
void ClickAt(HWND window, POINT client)
{
    // Moves the real cursor to the point in screen coordinates before posting, so the pointer
    // position recorded with the posted messages is that point. Pump lets the control handle both
    // buttons. ParkPointer then moves the pointer off the control before the next step.
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(window, WM_LBUTTONUP, 0, where);
    Pump();
    toolkittest::ParkPointer();
}

POINT CentreOf(const RECT& r)
{
    // Integer midpoint of the rectangle, rounded toward zero.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class CoolTabCtrlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Registers the tab control classes once per suite, before any test creates a tab control.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }
    void SetUp() override
    {
        toolkittest::ParkPointer();
        // The tab control fills most of a 400 by 160 dialog and has id 100. The three tabs are
        // appended in order, so tab 0 starts selected.
        ASSERT_TRUE(m_dialog.Open(nullptr, {100, 100, 500, 260}));
        ASSERT_TRUE(m_tabs.Create(WS_VISIBLE, RECT{10, 10, 390, 150}, &m_dialog, 100));
        for (const char* name : {"One", "Two", "Three"}) {
            m_tabs.InsertItem(m_tabs.GetItemCount(), name);
        }
        Pump();
    }

    LRESULT AskToChange()
    {
        // The notification is sent to the dialog, as the tab control would send it. The answer
        // therefore comes back through the dialog's handling: 0 lets the selection change, and a
        // nonzero value refuses it.
        NMHDR header = {m_tabs.GetSafeHwnd(), 100, static_cast<UINT>(TCN_SELCHANGING)};
        return m_dialog.SendMessage(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&header));
    }

    PlacedDialog m_dialog;
    CCoolTabCtrl m_tabs;
};

TEST_F(CoolTabCtrlTest, AClickBesideAllTabsChangesNothingAndAClickOnATabChangesIt)
{
    RECT last = {};
    ASSERT_TRUE(m_tabs.GetItemRect(2, &last));
    // The click lands 40 pixels past the last tab's right edge, at the tabs' vertical centre, so
    // no tab is hit and the selection stays at 0.
    ClickAt(m_tabs.GetSafeHwnd(), {last.right + 40, CentreOf(last).y});
    EXPECT_EQ(m_tabs.GetCurSel(), 0);

    RECT second = {};
    ASSERT_TRUE(m_tabs.GetItemRect(1, &second));
    ClickAt(m_tabs.GetSafeHwnd(), CentreOf(second));
    EXPECT_EQ(m_tabs.GetCurSel(), 1);
}

TEST_F(CoolTabCtrlTest, AChangeIsAllowedOnlyWhenThePointerOfItsMessageLiesOnATab)
{
    RECT first = {};
    ASSERT_TRUE(m_tabs.GetItemRect(0, &first));
    struct Case {
        const char* name;
        POINT at; // in the tab control's client area
        LRESULT answer;
    };
    const Case cases[] = {
        {"on a tab's label", CentreOf(first), 0},
        {"beside all tabs", {370, CentreOf(first).y}, 1},
        {"in the display area", {190, 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POINT screen = c.at;
        ClientToScreen(m_tabs.GetSafeHwnd(), &screen);
        SetCursorPos(screen.x, screen.y);
        // After the cursor move, the posted WM_NULL is retrieved by Pump, which makes this the
        // message position the check reads.
        PostMessageA(m_tabs.GetSafeHwnd(), WM_NULL, 0, 0); // carries the pointer's place
        Pump();
        EXPECT_EQ(AskToChange(), c.answer);
    }
}

TEST_F(CoolTabCtrlTest, AKeyChangesTheTabWhereverThePointerIs)
{
    // A key has no pointer place of its own; the one the last message carried is
    // not what the user chose.
    ::SetFocus(m_tabs.GetSafeHwnd());
    // An lParam of 1 is a repeat count of one. The pointer is wherever ParkPointer left it, off
    // every tab, yet the key must still move the selection.
    m_tabs.SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    Pump();
    EXPECT_EQ(m_tabs.GetCurSel(), 1);
}

TEST_F(CoolTabCtrlTest, TheTabRowIsDrawnInTheScheme)
{
    // The mode goes to the dialog, not to the tab control, so the tabs must take their look from
    // the parent.
    m_dialog.SendMessage(WM_COOL_SETRENDERMODE, 0, CCoolColorScheme::kRenderDerive); // flat
    Pump();
    const CCoolColorScheme& scheme = m_tabs.Scheme();
    const Capture shown(m_tabs.GetSafeHwnd());
    RECT current = {};
    RECT other = {};
    ASSERT_TRUE(m_tabs.GetItemRect(0, &current));
    ASSERT_TRUE(m_tabs.GetItemRect(1, &other));
    // Probes 4 pixels right and 3 down from each tab's corner: the selected tab shows luminance,
    // the other tab dark luminance.
    EXPECT_EQ(shown.At(current.left + 4, current.top + 3), scheme.Color(CCoolColorScheme::kLuminance));
    EXPECT_EQ(shown.At(other.left + 4, other.top + 3), scheme.Color(CCoolColorScheme::kDarkLuminance));
    EXPECT_EQ(shown.At(200, 100), scheme.Color(CCoolColorScheme::kFace)) << "the display area";
    EXPECT_EQ(shown.At(0, 100), scheme.Color(CCoolColorScheme::kHighlight)) << "the outer frame";
    // 379,139 is the last pixel of the 380 by 140 control, where the shadow edge runs.
    EXPECT_EQ(shown.At(379, 139), scheme.Color(CCoolColorScheme::kShadow));
    EXPECT_EQ(m_tabs.SendMessage(WM_COOL_SETCOLOR, 0, RGB(1, 2, 3)), 1);
    // FALSE from GetUpdateRect means setting the colour left no region waiting to be repainted.
    EXPECT_FALSE(GetUpdateRect(m_tabs.GetSafeHwnd(), nullptr, FALSE)) << "answered without repaint";
}

// A page that counts the sheet's requests to leave it and answers as told.
class VotingPage : public CPropertyPage {
public:
    explicit VotingPage(UINT id) : CPropertyPage(id) {}
    // Counts every request to leave the page. Its answer decides whether the sheet may leave it:
    // FALSE keeps the page active.
    BOOL OnKillActive() override
    {
        ++asked;
        return lets_go;
    }
    int asked = 0;
    BOOL lets_go = TRUE;
};

class SheetTabsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }
    void SetUp() override
    {
        toolkittest::ParkPointer();
        m_sheet.AddPage(&m_first);
        m_sheet.AddPage(&m_second);
        ASSERT_TRUE(m_sheet.Create());
        SetWindowPos(m_sheet.GetSafeHwnd(), HWND_TOPMOST, 100, 100, 0, 0, SWP_NOSIZE);
        ASSERT_NE(m_sheet.GetTabControl(), nullptr);
        // Subclasses the sheet's own tab control, so CCoolTabCtrl handles the clicks before the
        // sheet switches pages. TearDown undoes this before destroying the sheet.
        ASSERT_TRUE(m_tabs.SubclassWindow(m_sheet.GetTabControl()->GetSafeHwnd()));
        Pump();
    }
    void TearDown() override
    {
        m_tabs.UnsubclassWindow();
        m_sheet.DestroyWindow();
        Pump();
    }

    void ClickSecondTab()
    {
        RECT second = {};
        ASSERT_TRUE(m_tabs.GetItemRect(1, &second));
        ClickAt(m_tabs.GetSafeHwnd(), CentreOf(second));
    }

    CPropertySheet m_sheet{TEXT("Sheet")};
    VotingPage m_first{IDD_TEST_PAGE_FIRST};
    VotingPage m_second{IDD_TEST_PAGE_SECOND};
    CCoolTabCtrl m_tabs;
};

TEST_F(SheetTabsTest, ThePageThatRefusesToBeLeftKeepsItsTab)
{
    // With the first page refusing, the click asks it once and changes neither the tab nor the
    // active page. Once it agrees, the same click moves both to the second page.
    m_first.lets_go = FALSE;
    ClickSecondTab();
    EXPECT_EQ(m_first.asked, 1);
    EXPECT_EQ(m_tabs.GetCurSel(), 0);
    EXPECT_EQ(m_sheet.GetActivePage(), &m_first);

    m_first.lets_go = TRUE;
    ClickSecondTab();
    EXPECT_EQ(m_tabs.GetCurSel(), 1);
    EXPECT_EQ(m_sheet.GetActivePage(), &m_second);
}

} // namespace
