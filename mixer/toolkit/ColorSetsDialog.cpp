/*
 * Lets the user rename and delete the colour sets a CCoolColorSetStore holds under a registry root
 * and path. OnInitDialog builds a list view, with Rename and Delete buttons, around the template's
 * OK and Cancel, then FillList loads the store's user set names. Each command reads the selected
 * names from the list and changes the store, then calls FillList again so the list and the
 * buttons' enabled state follow the store.
 */
#include "mixer/toolkit/ColorSetsDialog.h"

#include "mixer/toolkit/ColorSetNameDialog.h"
#include "mixer/toolkit/CoolDialogLayout.h"
#include "mixer/toolkit/CoolMessages.h"

#include <commctrl.h>

namespace {

constexpr int kMargin = 8;
constexpr int kListHeight = 180;

} // namespace

IMPLEMENT_DYNAMIC(CColorSetsDialog, CCoolDialog)

BEGIN_MESSAGE_MAP(CColorSetsDialog, CCoolDialog)
    ON_BN_CLICKED(CColorSetsDialog::kRenameId, OnRename)
    ON_BN_CLICKED(CColorSetsDialog::kDeleteId, OnDelete)
END_MESSAGE_MAP()

CColorSetsDialog::CColorSetsDialog(LPCDLGTEMPLATE dialogTemplate, CWnd* pParentWnd, HKEY root, LPCSTR path)
    : CCoolDialog(pParentWnd), m_template(dialogTemplate), m_store(root, path)
{
    InitModalIndirect(dialogTemplate, pParentWnd);
}

BOOL CColorSetsDialog::OnInitDialog()
{
    CCoolDialog::OnInitDialog();
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    CreateControls();
    SetWindowText("Color Sets");
    CoolPassSchemeOn(m_hWnd, Scheme());
    FillList();
    return TRUE;
}

void CColorSetsDialog::CreateControls()
{
    // The list view class must be registered before CreateControl can make one.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);

    // The list where OK and Cancel were, Rename and Delete below it, then OK and Cancel.
    CRect ok = coollayout::ControlRect(m_hWnd, IDOK);
    CRect cancel = coollayout::ControlRect(m_hWnd, IDCANCEL);
    const CRect list(ok.left, ok.top, cancel.right, ok.top + kListHeight);
    CRect rename = ok;
    CRect remove = cancel;
    rename.OffsetRect(0, list.bottom + kMargin - ok.top);
    remove.OffsetRect(0, list.bottom + kMargin - cancel.top);
    // With OK at top 10 and 23 high, the list spans 10 to 190, Rename and Delete span 198 to 221,
    // and down is 219, so OK and Cancel start at 229, kMargin below them.
    const int down = rename.bottom + kMargin - ok.top;
    ok.OffsetRect(0, down);
    cancel.OffsetRect(0, down);

    coollayout::CreateControl(m_list, *this, WC_LISTVIEWA, "",
                              WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, list,
                              kListId);
    // One column as wide as the list less a vertical scroll bar and a small border, so the names
    // still fit once the list scrolls.
    m_list.InsertColumn(0, TEXT("Name"), LVCFMT_LEFT, list.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 4);
    coollayout::CreateControl(m_rename, *this, "BUTTON", "Rename", WS_TABSTOP | BS_PUSHBUTTON, rename,
                              kRenameId);
    coollayout::CreateControl(m_delete, *this, "BUTTON", "Delete", WS_TABSTOP | BS_PUSHBUTTON, remove,
                              kDeleteId);
    coollayout::MoveControl(m_hWnd, IDOK, ok);
    coollayout::MoveControl(m_hWnd, IDCANCEL, cancel);
    coollayout::ButtonsLast(m_hWnd);
    coollayout::FitAndCentre(m_hWnd, cancel.right + ok.left, cancel.bottom + kMargin);
}

void CColorSetsDialog::FillList()
{
    m_list.DeleteAllItems();
    for (const std::string& name : m_store.UserSetNames()) {
        m_list.InsertItem(m_list.GetItemCount(), name.c_str());
    }
    // With no sets, Rename and Delete are disabled, since both act on the selection.
    const BOOL any = m_list.GetItemCount() > 0;
    ::EnableWindow(m_rename.GetSafeHwnd(), any);
    ::EnableWindow(m_delete.GetSafeHwnd(), any);
}

std::vector<std::string> CColorSetsDialog::SelectedNames() const
{
    std::vector<std::string> names;
    // GetNextItem from -1 starts at the first selected item and returns -1 after the last.
    for (int item = m_list.GetNextItem(-1, LVNI_SELECTED); item >= 0;
         item = m_list.GetNextItem(item, LVNI_SELECTED)) {
        names.push_back(m_list.GetItemText(item, 0));
    }
    return names;
}

int CColorSetsDialog::Ask(const std::string& question, UINT type) const
{
    // Uses the dialog's own caption as the message box title.
    return ::MessageBoxA(m_hWnd, question.c_str(), coollayout::WindowText(m_hWnd).c_str(), type);
}

void CColorSetsDialog::OnDelete()
{
    const std::vector<std::string> selected = SelectedNames();
    if (!selected.empty() &&
        Ask("Are you sure to delete the selected color sets?", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        for (const std::string& name : selected) {
            m_store.Delete(name);
        }
    }
    // Refilled even when nothing was deleted, which also clears the selection.
    FillList();
}

void CColorSetsDialog::OnRename()
{
    const std::vector<std::string> selected = SelectedNames();
    if (selected.empty()) {
        return; // nothing to rename
    }
    // Only the first selected set is renamed.
    const std::string& old = selected.front();
    // Owned by this dialog, so the list cannot change while the name is asked.
    CColorSetNameDialog ask(m_template, this, old);
    // Cancel or an unchanged name leaves the store alone.
    if (ask.DoModal() != IDOK || ask.Name() == old) {
        return;
    }
    // A false result from the store is reported with the old name; the list is refilled either
    // way.
    if (!m_store.Rename(old, ask.Name())) {
        Ask("The color set '" + old + "' cannot be renamed.", MB_OK | MB_ICONEXCLAMATION);
    }
    FillList();
}
