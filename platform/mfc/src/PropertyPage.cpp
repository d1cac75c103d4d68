/*
 * Ties a CPropertyPage object to the page window a property sheet makes from its PROPSHEETPAGE.
 * Construct fills m_psp with the template, the shared PageDlgProc and the object's address in
 * lParam; at WM_INITDIALOG that procedure subclasses the window to the object and runs
 * OnInitDialog. OnNotify then turns the sheet's PSN_ notifications into calls to overridable
 * handlers, and SetModified reports unsaved changes to the parent sheet.
 */
#include "platform/mfc/PropertyPage.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CDialog(nIDTemplate)
{
    Construct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) : CDialog(lpszTemplateName)
{
    Construct(lpszTemplateName, nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    m_psp.dwSize = sizeof m_psp;
    m_psp.dwFlags = PSP_DEFAULT;
    m_psp.hInstance = ::GetModuleHandle(nullptr);
    m_psp.pszTemplate = lpszTemplateName;
    m_psp.pfnDlgProc = PageDlgProc;
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    // The title is used only when the string loads with at least one character; otherwise
    // PSP_USETITLE stays unset.
    if (nIDCaption != 0 && ::LoadString(m_psp.hInstance, nIDCaption, m_caption, ARRAYSIZE(m_caption)) > 0) {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_caption;
    }
}

INT_PTR CALLBACK CPropertyPage::PageDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG) {
        return FALSE;
    }
    // The sheet made the window from a copy of m_psp, whose lParam leads back to the object.
    const auto* const psp = reinterpret_cast<const PROPSHEETPAGE*>(lParam);
    auto* const page = reinterpret_cast<CPropertyPage*>(psp->lParam);
    // A page that cannot take the window returns TRUE, the usual WM_INITDIALOG answer, without
    // running OnInitDialog.
    if (page == nullptr || !page->SubclassWindow(hWnd)) {
        return TRUE;
    }
    return page->OnInitDialog();
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    // Before the page window exists only the flag changes; no message is sent.
    const HWND sheet = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (sheet != nullptr) {
        ::SendMessage(sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* const header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) {
        return FALSE;
    }
    // The sheet reads each answer from the page's reply: 0 agrees, anything else refuses.
    switch (header->code) {
    case PSN_SETACTIVE:
        *pResult = OnSetActive() ? 0 : -1;
        return TRUE;
    case PSN_KILLACTIVE:
        *pResult = OnKillActive() ? FALSE : TRUE;
        return TRUE;
    case PSN_APPLY:
        if (OnApply()) {
            // The flag is cleared only on success; a refused apply keeps it, and its answer keeps
            // this page current.
            m_bModified = FALSE;
            *pResult = PSNRET_NOERROR;
        } else {
            *pResult = PSNRET_INVALID_NOCHANGEPAGE;
        }
        return TRUE;
    case PSN_RESET:
        OnReset();
        *pResult = 0;
        return TRUE;
    case PSN_QUERYCANCEL:
        *pResult = OnQueryCancel() ? FALSE : TRUE;
        return TRUE;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
}
