// Property sheets with three pages from the test program's templates, driven by posted messages.
#include <gtest/gtest.h>

#include "TestResources.h"
#include "platform/mfc/Afx.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Runs property sheets of three LoggingPage objects, each loading its dialog template and caption
// string by index, and records page callbacks into one log owned by the sheet. A page's script is
// posted from its OnInitDialog, so the messages are handled only once the sheet's loop runs. IDOK
// and IDCANCEL become WM_COMMAND, and any other value becomes PSM_SETCURSEL to page 2. The modal
// test starts on page 1 and compares the full callback order for OK, a refused page change and
// Cancel. The modeless test checks that pages are created when shown, how Apply behaves and how
// the sheet is destroyed, and the last test checks that a missing template or an empty sheet is
// not shown.
class LoggingPage : public CPropertyPage {
public:
    LoggingPage(int index, Log& log) : CPropertyPage(IDD_PAGE_FIRST + index, IDS_PAGE_FIRST + index), index_(index), log_(log) {}

    std::vector<UINT> script; // posted to the sheet when the page is first shown
    int refuseKillActive = 0; // how many times the page refuses to be left

protected:
    BOOL OnInitDialog() override
    {
        Note("init");
        // Any entry other than OK or Cancel selects page 2, whatever its value. Posting makes each
        // one run after the page is shown.
        for (const UINT message : script) {
            const bool ok = message == IDOK || message == IDCANCEL;
            ::PostMessage(::GetParent(m_hWnd), ok ? WM_COMMAND : PSM_SETCURSEL, ok ? message : 2, 0);
        }
        return TRUE;
    }
    BOOL OnSetActive() override { return Note("set"), TRUE; }
    BOOL OnKillActive() override
    {
        Note("kill");
        // Post-decrement: with 1, the first call sees 1, refuses and drops the count to 0, and
        // later calls let the page be left.
        return refuseKillActive-- > 0 ? FALSE : TRUE;
    }
    BOOL OnApply() override
    {
        Note("apply");
        return CPropertyPage::OnApply();
    }
    void OnOK() override { Note("ok"); }
    void OnReset() override { Note("reset"); }

private:
    void Note(const char* what) { log_.push_back(what + std::to_string(index_)); }
    int index_;
    Log& log_;
};

class ThreePageSheet : public CPropertySheet {
public:
    explicit ThreePageSheet(UINT startPage = 0)
        : CPropertySheet(TEXT("Three pages"), nullptr, startPage), pages_{{0, log}, {1, log}, {2, log}}
    {
        for (LoggingPage& page : pages_) {
            // AddPage receives pointers into pages_, which lives as long as the sheet.
            AddPage(&page);
        }
    }
    LoggingPage& Page(int i) { return pages_[i]; }

    Log log;
    int tabsAtInit = -1;
    int activeAtInit = -1;

protected:
    BOOL OnInitDialog() override
    {
        // Recorded when the sheet's OnInitDialog runs, so the test sees the tab count and start
        // page at that point.
        tabsAtInit = GetTabControl()->GetItemCount();
        activeAtInit = GetActiveIndex();
        return TRUE;
    }

private:
    LoggingPage pages_[3];
};

class Sheets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Tab and bar controls are registered once for the suite, before any sheet is created.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
};

TEST_F(Sheets, AModalSheetSwitchesPagesAndEndsWithItsButton)
{
    struct Case {
        const char* name;
        std::vector<UINT> script;
        int refuseKillActive;
        INT_PTR result;
        Log log;
    };
    // Page 1 starts active and posts its script, and page 0 is never shown, so only pages 1 and 2
    // appear in the log. In the second case page 2 refuses the first OK's kill, which is why a
    // second IDOK is needed.
    const Case cases[] = {
        {"ok applies the created pages only",
         {PSM_SETCURSEL, IDOK},
         0,
         IDOK,
         {"init1", "set1", "kill1", "init2", "set2", "kill2", "apply1", "ok1", "apply2", "ok2"}},
        {"a page that refuses to be left keeps the sheet open until the next OK",
         {PSM_SETCURSEL, IDOK, IDOK},
         1,
         IDOK,
         {"init1", "set1", "kill1", "init2", "set2", "kill2", "kill2", "apply1", "ok1", "apply2", "ok2"}},
        {"cancel resets without applying",
         {PSM_SETCURSEL, IDCANCEL},
         0,
         IDCANCEL,
         {"init1", "set1", "kill1", "init2", "set2", "reset1", "reset2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreePageSheet sheet(1);
        sheet.Page(1).script = c.script;
        sheet.Page(2).refuseKillActive = c.refuseKillActive;
        EXPECT_EQ(sheet.DoModal(), c.result);
        EXPECT_EQ(sheet.log, c.log);
        EXPECT_EQ(sheet.tabsAtInit, 3);
        EXPECT_EQ(sheet.activeAtInit, 1);
        // After DoModal returns, the sheet window and every page window are gone.
        EXPECT_EQ(sheet.m_hWnd, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(sheet.Page(i).m_hWnd, nullptr) << "page " << i;
        }
    }
}

TEST_F(Sheets, AModelessSheetCreatesItsPagesOnDemandAndDestroysThemAll)
{
    ThreePageSheet sheet;
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(CWnd::FromHandlePermanent(sheet), &sheet);
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_EQ(sheet.GetActivePage(), &sheet.Page(0));
    EXPECT_EQ(sheet.Page(1).m_hWnd, nullptr) << "a page is made when first shown";

    ASSERT_TRUE(sheet.SetActivePage(&sheet.Page(1)));
    EXPECT_EQ(sheet.GetActivePage(), &sheet.Page(1));
    EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
    EXPECT_EQ(::GetParent(sheet.Page(1)), sheet.m_hWnd);
    // Index 3 is past the last page, so the call fails and page 1 stays active.
    EXPECT_FALSE(sheet.SetActivePage(3));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);

    // Apply is enabled by a change and applies every created page, leaving them unchanged.
    const HWND apply = ::GetDlgItem(sheet, 0x3021);
    sheet.Page(1).SetModified();
    EXPECT_TRUE(sheet.Page(1).IsModified());
    EXPECT_TRUE(::IsWindowEnabled(apply));
    sheet.log.clear();
    sheet.SendMessage(PSM_APPLY);
    // (the sheet then shows its current page again, which comctl32 announces as well)
    sheet.log.resize(std::min<size_t>(sheet.log.size(), 5));
    // Apply first asks the active page to let go, then applies and confirms each created page in
    // order. Page 2 was never shown, so it is absent from the log.
    EXPECT_EQ(sheet.log, (Log{"kill1", "apply0", "ok0", "apply1", "ok1"}));
    EXPECT_FALSE(sheet.Page(1).IsModified());
    EXPECT_NE(sheet.m_hWnd, nullptr) << "Apply keeps the sheet";

    // The handles are copied before destruction so the test can check afterwards that the windows
    // are gone. Page 2 never had a window.
    const HWND pages[] = {sheet.Page(0), sheet.Page(1)};
    EXPECT_TRUE(sheet.DestroyWindow());
    EXPECT_EQ(sheet.m_hWnd, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet.Page(i).m_hWnd, nullptr) << "page " << i;
    }
    for (const HWND page : pages) {
        EXPECT_FALSE(::IsWindow(page));
    }
    // With the sheet destroyed, no tab control is returned.
    EXPECT_EQ(sheet.GetTabControl(), nullptr);
}

TEST_F(Sheets, ASheetWithAMissingPageTemplateOrNoPagesIsNotShown)
{
    Log log;
    LoggingPage good(0, log);
    CPropertyPage missing(IDD_PAGE_FIRST + 9);
    CPropertySheet broken(TEXT("Broken"));
    broken.AddPage(&good);
    broken.AddPage(&missing);
    // A missing template makes both DoModal and Create fail, and the good page's handlers never
    // run, so the log stays empty.
    EXPECT_EQ(broken.DoModal(), -1);
    EXPECT_FALSE(broken.Create());
    CPropertySheet empty(TEXT("Empty"));
    // A sheet with no pages also returns -1.
    EXPECT_EQ(empty.DoModal(), -1);
    EXPECT_EQ(broken.m_hWnd, nullptr);
    EXPECT_TRUE(log.empty());
}

} // namespace
