// CCoolPropertySheet and CCoolPropertyPage in real windows: a scheme change reaches
// every page made so far and the controls on them, a page made later asks for it,
// the pages show the sheet's own background pixels, the buttons and tab row are
// skinned as the sheet had them, and the notification icon hides, brings back and
// offers its menu.
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolPropertySheet.h"
#include "mixer/toolkit/tests/DialogTestSupport.h"
#include "mixer/toolkit/tests/SheetTestResources.h"
#include "mixer/toolkit/tests/Surface.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using toolkittest::Capture;
using toolkittest::Pump;

// The face and luminance colours ChangeSheetScheme gives the sheet.
constexpr COLORREF kNewFace = RGB(150, 40, 30);
constexpr COLORREF kNewLuminance = RGB(30, 160, 90);
// Derive alone gives flat faces; kLit adds reflections, a gradient whose pixels differ by place.
constexpr DWORD kFlatDerive = CCoolColorScheme::kRenderDerive;
constexpr DWORD kLit = CCoolColorScheme::kRenderReflections | CCoolColorScheme::kRenderDerive;

// A page with one skinned button, counting the sheet's requests to read its state.
class ButtonPage : public CCoolPropertyPage {
public:
    // The vector is shared by all three pages, so its order records the order RefreshPage reached
    // them.
    ButtonPage(UINT id, std::vector<ButtonPage*>* refreshed)
        : CCoolPropertyPage(id), m_refreshed(refreshed)
    {
    }
    BOOL OnInitDialog() override
    {
        button.SubclassDlgItem(IDC_SHEET_BUTTON, this); // before the scheme is passed on
        return CCoolPropertyPage::OnInitDialog();
    }
    void RefreshPage() override { m_refreshed->push_back(this); }

    CCoolButton button;

private:
    std::vector<ButtonPage*>* m_refreshed;
};

// A copy of the data as it was at the call, kept whatever the sheet does with its own structure
// afterwards.
struct ShellCall {
    DWORD message;
    NOTIFYICONDATAA data;
};

// What the menu loop is told once it waits for the user: keys posted to it.
enum class MenuAnswer { Escape, FirstItem };

// The sheet with its shell call and its menu recorded; the real shell is called too.
class RecordingSheet : public CCoolPropertySheet {
public:
    using CCoolPropertySheet::CCoolPropertySheet;

    // Every shell message with its data, in call order.
    std::vector<ShellCall> shellCalls;
    // Menu command ids from ID_TRAY_RESTORE up, in arrival order.
    std::vector<UINT> commands;
    MenuAnswer menuAnswer = MenuAnswer::Escape;
    // Set on the first idle of a menu loop; tests clear it to watch for the next menu.
    bool menuShown = false;
    // Screen rectangle of the menu window at its first idle.
    RECT menuPlace = {};

protected:
    // Records the message and a copy of the data, calls the real shell through the base, and
    // reports TRUE whatever that returned.
    BOOL NotifyShell(DWORD message, NOTIFYICONDATAA* data) override
    {
        shellCalls.push_back({message, *data});
        CCoolPropertySheet::NotifyShell(message, data);
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A high word of 0 marks a command from a menu; only ids from ID_TRAY_RESTORE up are kept.
        if (message == WM_COMMAND && HIWORD(wParam) == 0 && LOWORD(wParam) >= ID_TRAY_RESTORE) {
            commands.push_back(LOWORD(wParam));
        }
        // WM_ENTERIDLE with MSGF_MENU arrives while a menu waits for input, its lParam the menu's
        // window; menuShown makes the answer go once per menu.
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && !menuShown) {
            menuShown = true;
            ::GetWindowRect(reinterpret_cast<HWND>(lParam), &menuPlace);
            AnswerMenu();
        }
        return CCoolPropertySheet::WindowProc(message, wParam, lParam);
    }

private:
    // Posted to the sheet's thread queue, where the menu loop reads its input.
    void PostKey(WPARAM key) { PostMessage(WM_KEYDOWN, key, 0); }
    void AnswerMenu()
    {
        // Down then Return picks the first item; Escape closes the menu with no command.
        if (menuAnswer == MenuAnswer::FirstItem) {
            PostKey(VK_DOWN);
            PostKey(VK_RETURN);
        } else {
            PostKey(VK_ESCAPE);
        }
    }
};

class CoolPropertySheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
    }
    void SetUp() override { toolkittest::ParkPointer(); }
    // Destroys the sheet only if a test left it as a window, then pumps what the destruction
    // queued.
    void TearDown() override
    {
        if (m_sheet.GetSafeHwnd() != nullptr) {
            m_sheet.DestroyWindow();
        }
        Pump();
    }

    // Adds the three pages in order and extraFlags to the header flags before Create, then shows
    // the sheet top-most at 100,100 and pumps.
    void Open(DWORD extraFlags = 0)
    {
        for (ButtonPage* page : {&m_alpha, &m_beta, &m_gamma}) {
            m_sheet.AddPage(page);
        }
        m_sheet.m_psh.dwFlags |= extraFlags;
        ASSERT_TRUE(m_sheet.Create());
        SetWindowPos(m_sheet.GetSafeHwnd(), HWND_TOPMOST, 100, 100, 0, 0,
                     SWP_NOSIZE | SWP_SHOWWINDOW);
        Pump();
    }

    // CLR_INVALID stays when nothing writes the colour, as for the button of a page not made yet.
    static COLORREF ColourOf(HWND window, int index)
    {
        COLORREF colour = CLR_INVALID;
        ::SendMessage(window, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&colour));
        return colour;
    }
    static DWORD RenderModeOf(HWND window)
    {
        // 0xFFFFFFFF stays if no answer is written.
        DWORD mode = 0xFFFFFFFF;
        ::SendMessage(window, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode));
        return mode;
    }

    // Face, luminance, then render mode, all sent to the sheet alone; the pump lets the repaints
    // run.
    void ChangeSheetScheme(DWORD mode)
    {
        const HWND sheet = m_sheet.GetSafeHwnd();
        ::SendMessage(sheet, WM_COOL_SETCOLOR, CCoolColorScheme::kFace, kNewFace);
        ::SendMessage(sheet, WM_COOL_SETCOLOR, CCoolColorScheme::kLuminance, kNewLuminance);
        ::SendMessage(sheet, WM_COOL_SETRENDERMODE, 0, mode);
        Pump();
    }

    // Declared before the pages, which keep its address; the sheet, declared last, is destroyed
    // first, before the pages it holds.
    std::vector<ButtonPage*> m_refreshed;
    ButtonPage m_alpha{IDD_SHEET_PAGE_A, &m_refreshed};
    ButtonPage m_beta{IDD_SHEET_PAGE_B, &m_refreshed};
    ButtonPage m_gamma{IDD_SHEET_PAGE_C, &m_refreshed};
    RecordingSheet m_sheet{TEXT("Skinned sheet")};
};

// Activating page 1 and then 0 makes windows for alpha and beta only; the change must reach both,
// visible or hidden, and each page's button.
TEST_F(CoolPropertySheetTest, AChangeAtTheSheetReachesEveryPageMadeSoFarAndTheVisibleControls)
{
    Open();
    m_sheet.SetActivePage(1);
    m_sheet.SetActivePage(0);
    Pump();
    ASSERT_EQ(m_gamma.GetSafeHwnd(), nullptr) << "the third page is not made yet";

    ChangeSheetScheme(kFlatDerive);

    for (ButtonPage* page : {&m_alpha, &m_beta}) {
        SCOPED_TRACE(page == &m_alpha ? "visible page" : "hidden page");
        EXPECT_EQ(ColourOf(page->GetSafeHwnd(), CCoolColorScheme::kFace), kNewFace);
        EXPECT_EQ(ColourOf(page->GetSafeHwnd(), CCoolColorScheme::kLuminance), kNewLuminance);
        EXPECT_EQ(RenderModeOf(page->GetSafeHwnd()), kFlatDerive);
        EXPECT_EQ(ColourOf(page->button.GetSafeHwnd(), CCoolColorScheme::kFace), kNewFace);
        EXPECT_EQ(RenderModeOf(page->button.GetSafeHwnd()), kFlatDerive);
    }
    // The flat face of the visible page's button, inside its two frame lines.
    const Capture button(m_alpha.button.GetSafeHwnd());
    EXPECT_EQ(button.At(4, button.Height() / 2), kNewFace);
    // The unmade page's button has no window, so no colour is written and CLR_INVALID stays.
    EXPECT_EQ(ColourOf(m_gamma.button.GetSafeHwnd(), CCoolColorScheme::kFace), CLR_INVALID);
}

// Gamma gets its window only after the change, so it must take the current scheme when made, its
// shadow derived as the sheet's was.
TEST_F(CoolPropertySheetTest, APageFirstShownAfterAChangeStartsInTheNewColours)
{
    Open();
    ChangeSheetScheme(kFlatDerive);
    ASSERT_EQ(m_gamma.GetSafeHwnd(), nullptr);

    m_sheet.SetActivePage(2);
    Pump();

    ASSERT_NE(m_gamma.GetSafeHwnd(), nullptr);
    EXPECT_EQ(ColourOf(m_gamma.GetSafeHwnd(), CCoolColorScheme::kFace), kNewFace);
    EXPECT_EQ(RenderModeOf(m_gamma.GetSafeHwnd()), kFlatDerive);
    // Derived from the face, as the sheet derived its own.
    EXPECT_EQ(ColourOf(m_gamma.GetSafeHwnd(), CCoolColorScheme::kShadow),
              m_sheet.Scheme().Color(CCoolColorScheme::kShadow));
    EXPECT_EQ(ColourOf(m_gamma.button.GetSafeHwnd(), CCoolColorScheme::kFace), kNewFace);
    const Capture button(m_gamma.button.GetSafeHwnd());
    EXPECT_EQ(button.At(4, button.Height() / 2), kNewFace);
}

TEST_F(CoolPropertySheetTest, AWindowlessPageTakesTheWholeSchemeWhenPassedOn)
{
    // Without derive, the page could not make colour 2 from colour 0 itself.
    Open();
    const HWND sheet = m_sheet.GetSafeHwnd();
    ::SendMessage(sheet, WM_COOL_SETRENDERMODE, 0, CCoolColorScheme::kRenderReflections);
    ::SendMessage(sheet, WM_COOL_SETCOLOR, CCoolColorScheme::kShadow, RGB(1, 2, 3));
    // Checked at once with no pump: the sheet passes the scheme straight to the windowless page.
    EXPECT_EQ(m_gamma.Scheme().Color(CCoolColorScheme::kShadow), RGB(1, 2, 3));
    EXPECT_EQ(m_gamma.Scheme().RenderMode(), CCoolColorScheme::kRenderReflections);
}

// The cached background is drawn into a surface at 0,0, so the cache is indexed in sheet client
// coordinates, and each page sample is mapped there before comparing.
TEST_F(CoolPropertySheetTest, APageShowsTheSheetsCachedBackgroundPixelForPixel)
{
    Open();
    ChangeSheetScheme(kLit); // a gradient: every place has its own colour
    CCoolBitmap* background = nullptr;
    ASSERT_EQ(m_sheet.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&background)), 1);
    ASSERT_NE(background, nullptr);
    const toolkittest::Surface cache(background->Width(), background->Height(), RGB(0, 0, 0));
    background->Draw(cache.Dc(), 0, 0);

    // Something else on the page's pixels first, so only the page's own erase can put
    // the background back.
    const HWND page = m_alpha.GetSafeHwnd();
    RECT area = {};
    GetClientRect(page, &area);
    const HDC dc = GetDC(page);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(page, dc);
    InvalidateRect(page, nullptr, TRUE);
    // UpdateWindow sends the paint now, so the capture sees the page's own erase.
    UpdateWindow(page);

    const Capture shown(page);
    const POINT samples[] = {{area.right - 3, area.bottom - 3}, {area.right / 2, area.bottom - 10},
                             {area.right - 20, area.bottom / 2}};
    for (const POINT p : samples) {
        POINT onSheet = p;
        MapWindowPoints(page, m_sheet.GetSafeHwnd(), &onSheet, 1);
        EXPECT_EQ(shown.At(p.x, p.y), cache.At(onSheet.x, onSheet.y))
            << "page point " << p.x << "," << p.y;
    }
}

// Flat derive gives one face colour, so single pixels near the left edge and the bottom-right
// corner can be compared exactly.
TEST_F(CoolPropertySheetTest, TheSheetPaintsItsClientAreaFromTheScheme)
{
    Open();
    ChangeSheetScheme(kFlatDerive);
    const Capture shown(m_sheet.GetSafeHwnd());
    // The strip between the border and the page frame, and the bottom corner.
    EXPECT_EQ(shown.At(2, shown.Height() / 2), kNewFace);
    EXPECT_EQ(shown.At(shown.Width() - 2, shown.Height() - 2), kNewFace);
}

// Each standard button must be a CCoolButton carrying the sheet's colour 0, in the expected
// enabled state.
TEST_F(CoolPropertySheetTest, TheButtonsAreSkinnedWhereTheSheetHadThemAndTheWizardsAreLeftAlone)
{
    Open();
    struct Case {
        UINT id;
        bool enabled;
    };
    // Apply starts disabled until a page is changed.
    const Case standard[] = {{IDOK, true}, {IDCANCEL, true}, {12321, false}};
    for (const Case& c : standard) {
        SCOPED_TRACE(c.id);
        const HWND button = GetDlgItem(m_sheet.GetSafeHwnd(), static_cast<int>(c.id));
        ASSERT_NE(button, nullptr);
        const CWnd* object = CWnd::FromHandlePermanent(button);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CCoolButton)));
        EXPECT_EQ(IsWindowEnabled(button) != FALSE, c.enabled);
        EXPECT_EQ(ColourOf(button, CCoolColorScheme::kFace), m_sheet.Scheme().Color(0));
    }
    char text[32] = {};
    GetWindowTextA(GetDlgItem(m_sheet.GetSafeHwnd(), IDCANCEL), text, sizeof text);
    EXPECT_STREQ(text, "Cancel");
    // Help without help stays hidden.
    const HWND help = GetDlgItem(m_sheet.GetSafeHwnd(), IDHELP);
    if (help != nullptr) {
        EXPECT_FALSE(IsWindowVisible(help));
    }
    // On a sheet that is not a wizard these ids are either absent or not CCoolButton objects.
    for (const int wizardId : {12323, 12324, 12325}) {
        const HWND button = GetDlgItem(m_sheet.GetSafeHwnd(), wizardId);
        const CWnd* object = button != nullptr ? CWnd::FromHandlePermanent(button) : nullptr;
        EXPECT_TRUE(object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CCoolButton))) << wizardId;
    }
    CTabCtrl* tabs = m_sheet.GetTabControl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->IsKindOf(RUNTIME_CLASS(CCoolTabCtrl)));
}

// With PSH_WIZARD the wizard's ids and Cancel are skinned wherever present, 12324 must exist, and
// the tab control is absent or has no permanent CWnd.
TEST_F(CoolPropertySheetTest, AWizardGetsItsOwnButtonsSkinnedAndKeepsItsTabRow)
{
    Open(PSH_WIZARD);
    for (const int id : {12323, 12324, 12325, IDCANCEL}) {
        const HWND button = GetDlgItem(m_sheet.GetSafeHwnd(), id);
        if (button == nullptr) {
            continue; // a button the wizard does not have is skipped
        }
        const CWnd* object = CWnd::FromHandlePermanent(button);
        EXPECT_TRUE(object != nullptr && object->IsKindOf(RUNTIME_CLASS(CCoolButton))) << id;
    }
    EXPECT_NE(GetDlgItem(m_sheet.GetSafeHwnd(), 12324), nullptr) << "Next";
    const HWND tabs = GetDlgItem(m_sheet.GetSafeHwnd(), CCoolPropertySheet::kTabControlId);
    EXPECT_TRUE(tabs == nullptr || CWnd::FromHandlePermanent(tabs) == nullptr);
}

// Before Open no page has a window and nothing is refreshed; after activating page 2 only alpha
// and gamma have windows, reached in page order, beta skipped.
TEST_F(CoolPropertySheetTest, RefreshPagesReachesThePagesWithWindowsInPageOrder)
{
    m_sheet.RefreshPages();
    EXPECT_TRUE(m_refreshed.empty()) << "no window yet";
    Open();
    m_sheet.SetActivePage(2);
    m_sheet.RefreshPages();
    EXPECT_EQ(m_refreshed, (std::vector<ButtonPage*>{&m_alpha, &m_gamma}));
}

// ---- The notification area ----

constexpr char kLongCaption[] =
    "Vantrel 7.1 Harbor mixer - a caption far longer than the notification area shows";

// The icon and menu id are stored before the sheet has a window, and the NIM_ADD goes out once
// Create runs, its tooltip the caption cut to the first 63 characters.
TEST_F(CoolPropertySheetTest, TheIconIsAddedAtInitialisationWithTheCaptionCutAsTooltip)
{
    ASSERT_GT(std::strlen(kLongCaption), 63u);
    m_sheet.Construct(kLongCaption);
    const HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    m_sheet.AddTrayIcon(icon, IDR_SHEET_TRAY_MENU);
    EXPECT_TRUE(m_sheet.shellCalls.empty()) << "no window yet";
    Open();

    ASSERT_EQ(m_sheet.shellCalls.size(), 1u);
    const ShellCall& add = m_sheet.shellCalls[0];
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.data.hWnd, m_sheet.GetSafeHwnd());
    EXPECT_EQ(add.data.uID, 1u);
    EXPECT_EQ(add.data.uFlags, static_cast<UINT>(NIF_TIP | NIF_ICON | NIF_MESSAGE));
    EXPECT_EQ(add.data.uCallbackMessage, 1300u);
    EXPECT_EQ(add.data.hIcon, icon);
    EXPECT_EQ(std::string(add.data.szTip), std::string(kLongCaption, 63));

    // Destroying the window removes the icon with NIM_DELETE under the same uID and leaves the
    // sheet out of the tray.
    m_sheet.DestroyWindow();
    ASSERT_EQ(m_sheet.shellCalls.size(), 2u);
    EXPECT_EQ(m_sheet.shellCalls[1].message, static_cast<DWORD>(NIM_DELETE));
    EXPECT_EQ(m_sheet.shellCalls[1].data.uID, 1u);
    EXPECT_FALSE(m_sheet.IsInTray());
}

// On a sheet already shown the add goes out at once, the sheet's title as tooltip; RemoveTrayIcon
// deletes it, and a later destroy sends nothing.
TEST_F(CoolPropertySheetTest, AnIconAddedToAShownSheetAppearsAtOnceAndGoesWhenRemoved)
{
    Open();
    m_sheet.AddTrayIcon(LoadIcon(nullptr, IDI_APPLICATION));
    ASSERT_EQ(m_sheet.shellCalls.size(), 1u);
    EXPECT_EQ(m_sheet.shellCalls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_STREQ(m_sheet.shellCalls[0].data.szTip, "Skinned sheet");
    m_sheet.RemoveTrayIcon();
    ASSERT_EQ(m_sheet.shellCalls.size(), 2u);
    EXPECT_EQ(m_sheet.shellCalls[1].message, static_cast<DWORD>(NIM_DELETE));
    m_sheet.DestroyWindow();
    EXPECT_EQ(m_sheet.shellCalls.size(), 2u) << "nothing more to remove";
}

TEST_F(CoolPropertySheetTest, InTrayModeTheCloseBoxHidesAndADoubleClickBringsTheSheetBackActive)
{
    m_sheet.AddTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), IDR_SHEET_TRAY_MENU);
    Open();
    const HWND sheet = m_sheet.GetSafeHwnd();

    // In tray mode SC_CLOSE returns 0 and only hides: the window lives, and nothing more is sent
    // to the shell.
    EXPECT_EQ(m_sheet.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    Pump();
    ASSERT_TRUE(IsWindow(sheet));
    EXPECT_FALSE(IsWindowVisible(sheet));
    EXPECT_TRUE(m_sheet.IsInTray());
    EXPECT_EQ(m_sheet.shellCalls.size(), 1u) << "the icon stays";

    // Another window is active while the sheet is away.
    toolkittest::PlacedDialog other;
    ASSERT_TRUE(other.Open(nullptr, {700, 100, 800, 200}));
    SetActiveWindow(other.GetSafeHwnd());
    ASSERT_NE(GetActiveWindow(), sheet);

    // kTrayCallback carries the icon id 1 in wParam and the mouse message in lParam; a double
    // click shows the sheet and makes it active, with no top-most style left afterwards.
    EXPECT_EQ(m_sheet.SendMessage(CCoolPropertySheet::kTrayCallback, 1, WM_LBUTTONDBLCLK), 0);
    Pump();
    EXPECT_TRUE(IsWindowVisible(sheet));
    EXPECT_EQ(GetActiveWindow(), sheet);
    EXPECT_EQ(GetWindowLongPtr(sheet, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "top-most only for a moment";
}

// Without an icon SC_CLOSE closes the modeless sheet.
TEST_F(CoolPropertySheetTest, OutsideTrayModeTheCloseBoxClosesTheSheet)
{
    Open();
    m_sheet.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    // A modeless sheet that was closed has no current page left.
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(m_sheet.GetSafeHwnd()), nullptr);
}

// With the pointer at 300,320 both a right button release and WM_CONTEXTMENU open the menu with
// its top-left there; menuShown is cleared per case, and the default Escape answer chooses
// nothing.
TEST_F(CoolPropertySheetTest, ARightClickOnTheIconOffersTheMenuAtThePointer)
{
    m_sheet.AddTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), IDR_SHEET_TRAY_MENU);
    Open();
    SetCursorPos(300, 320);
    for (const LPARAM mouse : {LPARAM{WM_RBUTTONUP}, LPARAM{WM_CONTEXTMENU}}) {
        SCOPED_TRACE(mouse);
        m_sheet.menuShown = false;
        EXPECT_EQ(m_sheet.SendMessage(CCoolPropertySheet::kTrayCallback, 1, mouse), 0);
        Pump();
        EXPECT_TRUE(m_sheet.menuShown);
        EXPECT_EQ(m_sheet.menuPlace.left, 300);
        EXPECT_EQ(m_sheet.menuPlace.top, 320);
        EXPECT_TRUE(m_sheet.commands.empty()) << "Escape chose nothing";
    }
    // Moves the pointer off again, as every SetUp does first.
    toolkittest::ParkPointer();
}

TEST_F(CoolPropertySheetTest, AMenuCommandReachesTheSheet)
{
    m_sheet.AddTrayIcon(LoadIcon(nullptr, IDI_APPLICATION), IDR_SHEET_TRAY_MENU);
    Open();
    m_sheet.menuAnswer = MenuAnswer::FirstItem;
    // The posted Down and Return pick the menu's first item, which must reach the sheet as
    // ID_TRAY_RESTORE.
    m_sheet.SendMessage(CCoolPropertySheet::kTrayCallback, 1, WM_RBUTTONUP);
    Pump();
    EXPECT_EQ(m_sheet.commands, (std::vector<UINT>{ID_TRAY_RESTORE}));
}

TEST_F(CoolPropertySheetTest, TheIconOffersNothingWithoutAMenuOrForAnotherIcon)
{
    m_sheet.AddTrayIcon(LoadIcon(nullptr, IDI_APPLICATION));
    Open();
    // Added without a menu id, so a right click opens nothing.
    m_sheet.SendMessage(CCoolPropertySheet::kTrayCallback, 1, WM_RBUTTONUP);
    EXPECT_FALSE(m_sheet.menuShown) << "no menu id";

    m_sheet.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    // Icon id 2 is not the sheet's icon, so the double click leaves the hidden sheet hidden.
    m_sheet.SendMessage(CCoolPropertySheet::kTrayCallback, 2, WM_LBUTTONDBLCLK);
    Pump();
    EXPECT_FALSE(IsWindowVisible(m_sheet.GetSafeHwnd())) << "not our icon";
}

} // namespace
