// The gallery's section of the skinned dialog, tab control, edit field and list: a
// child dialog inside the panel holding a tab row with one tab selected, one in the
// buttons style, edit fields (one focused for the screenshot, one read-only) and a
// list with a few rows.
#include "tools/toolkit-gallery/Sections.h"

#include "mixer/toolkit/CoolDialog.h"
#include "mixer/toolkit/CoolEdit.h"
#include "mixer/toolkit/CoolListCtrl.h"
#include "mixer/toolkit/CoolTabCtrl.h"

#include "platform/mfc/DialogTemplateBuilder.h"

#include <commctrl.h>

namespace gallery {
namespace {

// Places in pixels: the dialog in the panel, the controls in the dialog.
constexpr RECT kDialog = {8, kPanelTitleHeight + 4, 602, 334};
// The control places are in dialog client pixels. Tabs fill the left column (x 10 to 290); the
// edits and the list fill the right column (x 310 to 584) of the 594-pixel-wide dialog.
constexpr RECT kTabs = {10, 10, 290, 150};
constexpr RECT kButtonTabs = {10, 160, 290, 214};
constexpr RECT kFocusedEdit = {310, 10, 584, 36};
constexpr RECT kPlainEdit = {310, 44, 584, 70};
constexpr RECT kReadOnlyEdit = {310, 78, 584, 104};
constexpr RECT kList = {310, 114, 584, 294};

class DialogSection : public Section {
public:
    // The tab and list-view classes are registered before any such control is created. The
    // template's size is in dialog units and is replaced right after by MoveWindow in pixels.
    bool Create(HWND panel)
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        // DS_CONTROL lets the dialog act as a child control of the panel, so tabbing reaches its
        // controls.
        CDialogTemplateBuilder builder(DS_CONTROL | WS_CHILD | WS_VISIBLE, {0, 0, 100, 80}, "");
        builder.SetFont(8, "MS Shell Dlg");
        if (!m_dialog.CreateIndirect(builder.GetTemplate(), CWnd::FromHandle(panel))) {
            return false;
        }
        MoveWindow(m_dialog.GetSafeHwnd(), kDialog.left, kDialog.top, kDialog.right - kDialog.left,
                   kDialog.bottom - kDialog.top, FALSE);
        // Reads the dialog's font, built from the template's 8-point MS Shell Dlg. It must be read
        // before CreateEdits and CreateList, whose hand-made controls do not get it from the
        // template.
        m_font = reinterpret_cast<HFONT>(m_dialog.SendMessage(WM_GETFONT));
        return CreateTabs() && CreateEdits() && CreateList();
    }

    // Only the first edit field takes the focus in the screenshot.
    void PrepareScreenshot() override { ShowFocused(m_focusedEdit.GetSafeHwnd()); }

private:
    bool CreateTabs()
    {
        // The child IDs are 10 and 11 for the tabs, 20 to 22 for the edits and 30 for the list.
        if (!m_tabs.Create(WS_VISIBLE, kTabs, &m_dialog, 10) ||
            !m_buttonTabs.Create(WS_VISIBLE | TCS_BUTTONS, kButtonTabs, &m_dialog, 11)) {
            return false;
        }
        for (const char* name : {"Mixer", "Digital", "Speakers"}) {
            m_tabs.InsertItem(m_tabs.GetItemCount(), name);
        }
        for (const char* name : {"Front", "Rear", "Centre"}) {
            m_buttonTabs.InsertItem(m_buttonTabs.GetItemCount(), name);
        }
        // Selects "Digital" in the tab row and "Front" in the button row.
        m_tabs.SetCurSel(1);
        m_buttonTabs.SetCurSel(0);
        return true;
    }

    bool CreateEdit(CCoolEdit& edit, const RECT& place, const char* text, int id)
    {
        // A child window's ID travels in the HMENU argument, so id is cast into it.
        if (!edit.CreateEx(WS_EX_CLIENTEDGE, TEXT("EDIT"), text,
                           WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, place.left, place.top,
                           place.right - place.left, place.bottom - place.top,
                           m_dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)))) {
            return false;
        }
        edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font));
        return true;
    }

    bool CreateEdits()
    {
        if (!CreateEdit(m_focusedEdit, kFocusedEdit, "Midnight Blue (focused)", 20) ||
            !CreateEdit(m_plainEdit, kPlainEdit, "Hot Metal", 21) ||
            !CreateEdit(m_readOnlyEdit, kReadOnlyEdit, "read-only text", 22)) {
            return false;
        }
        // Made read-only after creation, with the text already set.
        m_readOnlyEdit.SetReadOnly(TRUE);
        return true;
    }

    bool CreateList()
    {
        if (!m_list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL, kList,
                           &m_dialog, 30)) {
            return false;
        }
        m_list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font));
        // A single column without a header, 266 pixels wide (274 - 8), narrower than the list.
        m_list.InsertColumn(0, TEXT("Colour set"), LVCFMT_LEFT, kList.right - kList.left - 8);
        for (const char* name : {"Midnight Blue", "Green", "Grey 1", "Black/White", "Hot Metal"}) {
            m_list.InsertItem(m_list.GetItemCount(), name);
        }
        return true;
    }

    CCoolDialog m_dialog;
    CCoolTabCtrl m_tabs;
    CCoolTabCtrl m_buttonTabs;
    CCoolEdit m_focusedEdit;
    CCoolEdit m_plainEdit;
    CCoolEdit m_readOnlyEdit;
    CCoolListCtrl m_list;
    HFONT m_font = nullptr;
};

} // namespace

// Returns nullptr if the dialog or any control fails to be created.
std::unique_ptr<Section> CreateDialogSection(HWND panel)
{
    auto section = std::make_unique<DialogSection>();
    if (!section->Create(panel)) {
        return nullptr;
    }
    return section;
}

} // namespace gallery
