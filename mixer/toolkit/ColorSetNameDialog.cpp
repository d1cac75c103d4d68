/*
 * Asks for a colour-set name in a modal dialog built from a borrowed template. OnInitDialog turns
 * the template's OK and Cancel into toolkit buttons, puts an edit field where they stood and moves
 * the buttons below it. Each edit change enables OK only for a non-empty text, and OnOK copies
 * that text into m_name, which Name() returns after DoModal.
 */
#include "mixer/toolkit/ColorSetNameDialog.h"

#include "mixer/toolkit/CoolColorSetStore.h"
#include "mixer/toolkit/CoolDialogLayout.h"
#include "mixer/toolkit/CoolMessages.h"

#include <utility>

namespace {

constexpr int kMargin = 8;
constexpr int kEditHeight = 24;
// Shown instead of an empty starting name, so the field never starts blank.
constexpr char kNewName[] = "New";

} // namespace

IMPLEMENT_DYNAMIC(CColorSetNameDialog, CCoolDialog)

BEGIN_MESSAGE_MAP(CColorSetNameDialog, CCoolDialog)
    ON_CONTROL(EN_CHANGE, CColorSetNameDialog::kNameEditId, OnNameChanged)
END_MESSAGE_MAP()

CColorSetNameDialog::CColorSetNameDialog(LPCDLGTEMPLATE dialogTemplate, CWnd* pParentWnd, std::string name)
    : CCoolDialog(pParentWnd), m_name(std::move(name))
{
    InitModalIndirect(dialogTemplate, pParentWnd);
}

BOOL CColorSetNameDialog::OnInitDialog()
{
    CCoolDialog::OnInitDialog();
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);

    // The edit field where OK and Cancel were, the buttons below it.
    CRect ok = coollayout::ControlRect(m_hWnd, IDOK);
    CRect cancel = coollayout::ControlRect(m_hWnd, IDCANCEL);
    const CRect edit(ok.left, ok.top, cancel.right, ok.top + kEditHeight);
    // Moving both buttons by the edit height plus the margin leaves kMargin between the edit and
    // the buttons: with OK at top 10, the edit spans 10 to 34 and the buttons start at 42.
    const int down = kEditHeight + kMargin;
    ok.OffsetRect(0, down);
    cancel.OffsetRect(0, down);
    coollayout::MoveControl(m_hWnd, IDOK, ok);
    coollayout::MoveControl(m_hWnd, IDCANCEL, cancel);
    coollayout::CreateControl(m_edit, *this, "EDIT", m_name.empty() ? kNewName : m_name.c_str(),
                              WS_TABSTOP | ES_AUTOHSCROLL, edit, kNameEditId, WS_EX_CLIENTEDGE);
    m_edit.SendMessage(EM_LIMITTEXT, CCoolColorSetStore::kMaxNameLength);
    coollayout::ButtonsLast(m_hWnd);
    coollayout::FitAndCentre(m_hWnd, cancel.right + ok.left, cancel.bottom + kMargin);

    SetWindowText("Save as");
    CoolPassSchemeOn(m_hWnd, Scheme());
    // Run once by hand so OK starts in the state the initial text calls for.
    OnNameChanged();
    ::SetFocus(m_edit.GetSafeHwnd());
    // Selects the whole name so typing replaces it.
    m_edit.SendMessage(EM_SETSEL, 0, -1);
    return FALSE; // the focus is set
}

std::string CColorSetNameDialog::EditText() const
{
    return coollayout::WindowText(m_edit.GetSafeHwnd());
}

void CColorSetNameDialog::OnNameChanged()
{
    // An empty name names no set: OK waits for one.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !EditText().empty());
}

void CColorSetNameDialog::OnOK()
{
    const std::string name = EditText();
    // Checked again here so an empty text never replaces m_name.
    if (name.empty()) {
        return;
    }
    m_name = name;
    CCoolDialog::OnOK();
}
