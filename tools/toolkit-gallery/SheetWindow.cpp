/*
 * Builds a modeless skinned property sheet with three pages whose dialog items are subclassed as
 * skinned controls, then either runs it until it is closed or paints it once and writes its pixels
 * to a file. Each page binds its controls in OnInitDialog before calling the base class.
 * GallerySheet owns the sheet and the pages as members, and its destructor destroys the sheet
 * window before those members go.
 */
#include "tools/toolkit-gallery/SheetWindow.h"

#include "tools/screenshot/Screenshot.h"
#include "tools/toolkit-gallery/Gallery.h"
#include "tools/toolkit-gallery/SheetPages.h"

#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolPropertySheet.h"
#include "mixer/toolkit/CoolSliderCtrl.h"
#include "mixer/toolkit/CoolStatic.h"

#include <commctrl.h>

#include <cstdio>

namespace gallery {
namespace {

constexpr int kTransparentLabel = 2; // the labels show the sheet's background

// Subclasses the page's dialog item with this id, then gives the label the transparent style.
void BindLabel(CCoolStatic& label, int id, CWnd* page)
{
    label.SubclassDlgItem(id, page);
    label.Scheme().SetStyle(kTransparentLabel);
}

class ButtonsPage : public CCoolPropertyPage {
public:
    ButtonsPage() : CCoolPropertyPage(IDD_GALLERY_PAGE_BUTTONS) {}
    BOOL OnInitDialog() override
    {
        m_push.SubclassDlgItem(IDC_GALLERY_PUSH, this);
        m_disabled.SubclassDlgItem(IDC_GALLERY_PUSH_DISABLED, this);
        m_check.SubclassDlgItem(IDC_GALLERY_CHECK, this);
        m_front.SubclassDlgItem(IDC_GALLERY_RADIO_FRONT, this);
        m_rear.SubclassDlgItem(IDC_GALLERY_RADIO_REAR, this);
        BindLabel(m_note, IDC_GALLERY_NOTE, this);
        // The starting states: the check box checked and the rear radio button selected.
        m_check.SetCheck(BST_CHECKED);
        m_rear.SetCheck(BST_CHECKED);
        return CCoolPropertyPage::OnInitDialog();
    }

private:
    CCoolButton m_push;
    CCoolButton m_disabled;
    CCoolButton m_check;
    CCoolButton m_front;
    CCoolButton m_rear;
    CCoolStatic m_note;
};

class LevelsPage : public CCoolPropertyPage {
public:
    LevelsPage() : CCoolPropertyPage(IDD_GALLERY_PAGE_LEVELS) {}
    BOOL OnInitDialog() override
    {
        BindLabel(m_masterLabel, IDC_GALLERY_MASTER_LABEL, this);
        BindLabel(m_balanceLabel, IDC_GALLERY_BALANCE_LABEL, this);
        // Master starts at 70 and balance at 50, on the same 0 to 100 scale.
        Bind(m_master, IDC_GALLERY_MASTER, 70);
        Bind(m_balance, IDC_GALLERY_BALANCE, 50);
        return CCoolPropertyPage::OnInitDialog();
    }

private:
    void Bind(CCoolSliderCtrl& slider, int id, int position)
    {
        slider.SubclassDlgItem(id, this);
        // Range 0 to 100 without an immediate redraw and a tick every 10, so 11 ticks from 0 to
        // 100, then the starting position.
        slider.SetRange(0, 100, FALSE);
        slider.SetTicFreq(10);
        slider.SetPos(position);
    }

    CCoolStatic m_masterLabel;
    CCoolStatic m_balanceLabel;
    CCoolSliderCtrl m_master;
    CCoolSliderCtrl m_balance;
};

class ChoicesPage : public CCoolPropertyPage {
public:
    ChoicesPage() : CCoolPropertyPage(IDD_GALLERY_PAGE_CHOICES) {}
    BOOL OnInitDialog() override
    {
        BindLabel(m_rateLabel, IDC_GALLERY_RATE_LABEL, this);
        m_rate.SubclassDlgItem(IDC_GALLERY_RATE, this);
        for (const char* rate : {"44100 Hz", "48000 Hz", "96000 Hz"}) {
            m_rate.AddString(rate);
        }
        // Index 1 selects "48000 Hz", the second of the strings added.
        m_rate.SetCurSel(1);
        m_reset.SubclassDlgItem(IDC_GALLERY_RESET, this);
        return CCoolPropertyPage::OnInitDialog();
    }

private:
    CCoolStatic m_rateLabel;
    CCoolComboBox m_rate;
    CCoolButton m_reset;
};

class GallerySheet {
public:
    bool Create(int scheme)
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        // The pages are added before Create; the sheet shows them as tabs in this order.
        m_sheet.AddPage(&m_buttons);
        m_sheet.AddPage(&m_levels);
        m_sheet.AddPage(&m_choices);
        if (!m_sheet.Create()) {
            return false;
        }
        // The scheme is sent only once the window exists; the sheet is then moved to (40, 40) at
        // its own size and shown.
        ApplySchemeTo(m_sheet.GetSafeHwnd(), scheme);
        SetWindowPos(m_sheet.GetSafeHwnd(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        return true;
    }
    ~GallerySheet()
    {
        // The members outlive this body, so the pages still exist while the sheet window and
        // theirs are destroyed.
        if (m_sheet.GetSafeHwnd() != nullptr) {
            m_sheet.DestroyWindow();
        }
    }

    HWND Window() const { return m_sheet.GetSafeHwnd(); }

    // Until OK or Cancel ends the sheet (a modeless sheet then has no current page).
    void Run()
    {
        MSG message;
        // Stops when the sheet has no current page or GetMessage returns 0 or -1; messages the
        // sheet's PreTranslateMessage handles are not dispatched again.
        while (PropSheet_GetCurrentPageHwnd(Window()) != nullptr &&
               GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (!m_sheet.PreTranslateMessage(&message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }

private:
    CCoolPropertySheet m_sheet{TEXT("Skinned property sheet")};
    ButtonsPage m_buttons;
    LevelsPage m_levels;
    ChoicesPage m_choices;
};

void PumpPending()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

int RunSheet(int scheme, const std::string& screenshot)
{
    GallerySheet sheet;
    if (!sheet.Create(scheme)) {
        std::fprintf(stderr, "toolkit-gallery: cannot create the property sheet\n");
        return 1;
    }
    if (screenshot.empty()) {
        sheet.Run();
        return 0;
    }
    SetCursorPos(1270, 1010); // no hover in the shot
    // Queued messages are handled, the sheet and its frame repainted synchronously, and the queue
    // emptied again, so the pixels read come from a finished paint.
    PumpPending();
    RedrawWindow(sheet.Window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    PumpPending();
    // Exit code 1 if the file cannot be written, 0 once it is.
    if (!WriteWindowImage(sheet.Window(), screenshot)) {
        std::fprintf(stderr, "toolkit-gallery: cannot write %s\n", screenshot.c_str());
        return 1;
    }
    return 0;
}

} // namespace gallery
