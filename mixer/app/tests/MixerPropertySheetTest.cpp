// CMixerPropertySheet's construction and first show in real windows: the model and
// the pages, no standard buttons left, the icon, the window menu's "Minimize" entry
// and the minimize box of a modal sheet, and the height changed by the button row.
#include "mixer/app/MixerPropertySheet.h"
#include "mixer/app/tests/MixerSheetTestResources.h"
#include "mixer/model/MixerModel.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPropertyPage.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

namespace {

// The sheet only keeps the model for its pages; nothing here is asked of it.
class UnusedModel : public krv5model::CMixerModel {
public:
    // Each override answers with failure, zero or null, so a page that did query this model would
    // see a mixer with no destinations, no lines and no controls.
    bool Open(const char*, uint16_t, uint16_t) override { return false; }
    uint32_t GetDestinationCount() const override { return 0; }
    const char* GetDestinationName(uint32_t) const override { return nullptr; }
    uint32_t GetSourceCount(uint32_t) const override { return 0; }
    bool GetLine(uint32_t, int, krv5model::MixerLineRecord**) override { return false; }
    bool GetDestinationLine(uint32_t, krv5model::MixerDestinationRecord**) override { return false; }
    bool GetDestinationControl(uint32_t, uint32_t, krv5model::MixerControlRecord**) override
    {
        return false;
    }
    bool GetLineControl(uint32_t, int, uint32_t, krv5model::MixerControlRecord**) override
    {
        return false;
    }
    bool WriteControl(krv5model::MixerControlRecord&) override { return false; }
    bool ReadControl(krv5model::MixerControlRecord&) override { return false; }
    bool ReadListText(krv5model::MixerControlRecord&) override { return false; }
};

// What the sheet looks like once its first show is over.
struct Shown {
    bool minimizeBox = false;
    // Holds what GetMenuDefaultItem returns when asked by command rather than by position, so it
    // can be compared with SC_MINIMIZE directly; that call gives (UINT)-1 when the menu has no
    // default entry.
    UINT defaultItem = 0;
    std::string lastItem;
    UINT lastItemId = 0;
    int standardButtons = 0;
    int height = 0;
    HICON bigIcon = nullptr;
    POINT centre = {};
};

// Hooks page creation to record when the model was available, and the first show to measure the
// window before the base init runs and to take a snapshot once a modal sheet is up.
class TestSheet : public CMixerPropertySheet {
public:
    // Lives as a member so that it outlives the sheet's window; it is added to the sheet by
    // CreatePages.
    CCoolPropertyPage page{IDD_MIXER_SHEET_PAGE};
    int pagesCreated = 0;
    krv5model::CMixerModel* modelWhilePagesWereMade = nullptr;
    int heightBeforeFirstShow = 0;
    Shown shown;

    // Fills shown from the live window: style, system menu, standard buttons, size, position and
    // big icon. It needs a real m_hWnd, so a modal sheet calls it from the posted message, and a
    // modeless test calls it after Pump.
    void Observe()
    {
        shown.minimizeBox = (::GetWindowLongPtr(m_hWnd, GWL_STYLE) & WS_MINIMIZEBOX) != 0;
        const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
        shown.defaultItem = ::GetMenuDefaultItem(menu, FALSE, 0);
        // The last entry is read by its position, for both its text and its command id.
        const int last = ::GetMenuItemCount(menu) - 1;
        char text[64] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(last), text, sizeof text, MF_BYPOSITION);
        shown.lastItem = text;
        shown.lastItemId = ::GetMenuItemID(menu, last);
        // Each of these ids that is still a child of the sheet adds one, so the expected total of
        // 0 means none of them is left.
        for (const int id : {IDOK, IDCANCEL, 0x3021, IDHELP}) {
            shown.standardButtons += ::GetDlgItem(m_hWnd, id) != nullptr ? 1 : 0;
        }
        RECT place = {};
        ::GetWindowRect(m_hWnd, &place);
        shown.height = place.bottom - place.top;
        // The midpoint uses integer division, which is why the tests compare it within one pixel.
        shown.centre = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        shown.bigIcon = reinterpret_cast<HICON>(SendMessage(WM_GETICON, ICON_BIG, 0));
    }

protected:
    // Uses an id in the WM_APP range, which the system leaves to applications.
    static constexpr UINT kLookNow = WM_APP + 1;

    void CreatePages() override
    {
        ++pagesCreated;
        // Captures Model() at the moment the pages are made; this shows that Construct stores the
        // model before it calls CreatePages.
        modelWhilePagesWereMade = Model();
        AddPage(&page);
    }

    BOOL OnInitDialog() override
    {
        RECT place = {};
        ::GetWindowRect(m_hWnd, &place);
        // This height, taken before the base init changes the layout, is the baseline for the plus
        // and minus 20 checks.
        heightBeforeFirstShow = place.bottom - place.top;
        const BOOL result = CMixerPropertySheet::OnInitDialog();
        // DoModal blocks in its own message loop, so a posted message is the way to run Observe
        // inside that loop. A modeless sheet instead returns from Create, and its test observes
        // the sheet itself.
        if ((m_psh.dwFlags & PSH_MODELESS) == 0) {
            PostMessage(kLookNow); // once the modal sheet is up, before the user sees it
        }
        return result;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Handled before the base WindowProc, so the sheet never receives kLookNow.
        if (message == kLookNow) {
            Observe();
            // Ending the dialog makes DoModal return, so the test body can go on to its checks.
            EndDialog(IDCANCEL);
            return 0;
        }
        return CMixerPropertySheet::WindowProc(message, wParam, lParam);
    }
};

// Dispatches only what is already queued and returns as soon as the queue is empty, without
// waiting for more messages.
void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

POINT WorkAreaCentre()
{
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return {(work.left + work.right) / 2, (work.top + work.bottom) / 2};
}

class MixerPropertySheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Registers the tab control classes that the sheet's tab strip needs, once for the whole
        // suite.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
    }

    // Declared before m_sheet, so the model is built first and destroyed after the sheet that
    // points to it.
    UnusedModel m_model;
    TestSheet m_sheet;
};

TEST_F(MixerPropertySheetTest, ConstructionKeepsTheModelAndThenMakesThePages)
{
    EXPECT_EQ(m_sheet.Model(), nullptr);
    m_sheet.Construct(TEXT("Mixer"), nullptr, 0, &m_model);
    EXPECT_EQ(m_sheet.Model(), &m_model);
    EXPECT_EQ(m_sheet.pagesCreated, 1);
    EXPECT_EQ(m_sheet.modelWhilePagesWereMade, &m_model);
    EXPECT_EQ(m_sheet.GetPageCount(), 1);
}

TEST_F(MixerPropertySheetTest, AModalSheetShowsMinimizeAsTheDefaultEntryAndIsARowLower)
{
    m_sheet.Construct(TEXT("Mixer"), nullptr, 0, &m_model);
    m_sheet.DoModal();
    const Shown& shown = m_sheet.shown;
    EXPECT_TRUE(shown.minimizeBox);
    EXPECT_EQ(shown.lastItem, "Minimize");
    EXPECT_EQ(shown.lastItemId, static_cast<UINT>(SC_MINIMIZE));
    EXPECT_EQ(shown.defaultItem, static_cast<UINT>(SC_MINIMIZE));
    EXPECT_EQ(shown.standardButtons, 0);
    // For example, if the window was 400 high at OnInitDialog, a modal sheet must end up 380 high,
    // while a modeless one must end up 420.
    EXPECT_EQ(shown.height, m_sheet.heightBeforeFirstShow - 20);
    EXPECT_EQ(shown.bigIcon, LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(IDI_MIXER_SHEET_ICON)));
    const POINT centre = WorkAreaCentre();
    EXPECT_NEAR(shown.centre.x, centre.x, 1);
    EXPECT_NEAR(shown.centre.y, centre.y, 1);
}

TEST_F(MixerPropertySheetTest, AModelessSheetHasNoMinimizeEntryAndIsARowTaller)
{
    m_sheet.Construct(TEXT("Mixer"), nullptr, 0, &m_model);
    ASSERT_TRUE(m_sheet.Create());
    // Runs the messages of the first show, which Create leaves queued, before Observe reads the
    // window.
    Pump();
    m_sheet.Observe();
    const Shown& shown = m_sheet.shown;
    EXPECT_FALSE(shown.minimizeBox);
    EXPECT_NE(shown.lastItem, "Minimize");
    EXPECT_NE(shown.defaultItem, static_cast<UINT>(SC_MINIMIZE));
    EXPECT_EQ(shown.standardButtons, 0);
    EXPECT_EQ(shown.height, m_sheet.heightBeforeFirstShow + 20);
    // The page still shows the sheet's scheme after the buttons went.
    COLORREF face = 0;
    // Passes the address of face as lParam, so the page writes its face colour into it.
    m_sheet.page.SendMessage(WM_COOL_GETCOLOR, CCoolColorScheme::kFace, reinterpret_cast<LPARAM>(&face));
    EXPECT_EQ(face, m_sheet.Scheme().Color(CCoolColorScheme::kFace));
    // Destroys the window while the page member and the model still exist.
    m_sheet.DestroyWindow();
}

} // namespace
