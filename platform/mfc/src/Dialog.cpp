/*
 * Runs a dialog built from a resource name or from an in-memory template, either modally through
 * DoModal or modelessly through Create or CreateIndirect. Each path brackets the dialog manager
 * call with HookWindowCreate and UnhookWindowCreate so the new window becomes this object's. The
 * message map routes WM_INITDIALOG to OnInitDialog and IDOK and IDCANCEL to OnOK and OnCancel. A
 * template set by InitModalIndirect takes precedence over the template name in DoModal.
 */
#include "platform/mfc/Dialog.h"

namespace {

// The dialog manager's procedure; every message reaches the object's map before it.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE for WM_INITDIALOG lets the system set the default focus; FALSE everywhere else leaves
    // other messages to the dialog manager's default handling.
    return message == WM_INITDIALOG;
}

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_pParentWnd(pParentWnd)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd)
{
}

LPCDLGTEMPLATE CDialog::LoadTemplate() const
{
    // Templates are looked up in the executable's own module.
    const HINSTANCE instance = ::GetModuleHandle(nullptr);
    const HRSRC resource = ::FindResource(instance, m_lpszTemplateName, RT_DIALOG);
    const HGLOBAL loaded = resource != nullptr ? ::LoadResource(instance, resource) : nullptr;
    // Null at whichever step fails, and DoModal and Create both refuse a null template.
    return loaded != nullptr ? static_cast<LPCDLGTEMPLATE>(::LockResource(loaded)) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATE dialogTemplate = m_lpDialogTemplate;
    // A template given through InitModalIndirect wins; the name is loaded only when no template
    // was given.
    if (dialogTemplate == nullptr && m_lpszTemplateName != nullptr) {
        dialogTemplate = LoadTemplate();
    }
    // -1 means there is no template or this object already has a window.
    if (dialogTemplate == nullptr || m_hWnd != nullptr) {
        return -1;
    }
    HookWindowCreate(this);
    const INT_PTR result = ::DialogBoxIndirectParam(::GetModuleHandle(nullptr), dialogTemplate,
                                                    m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr,
                                                    AfxDlgProc, 0);
    // DialogBoxIndirectParam returns only after the dialog has ended, so the result is the value
    // it ended with.
    UnhookWindowCreate();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    // The name is kept, so a later DoModal can load it again.
    m_lpszTemplateName = lpszTemplateName;
    return CreateFromTemplate(LoadTemplate(), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    return CreateFromTemplate(lpDialogTemplate, pParentWnd);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    if (lpDialogTemplate == nullptr) {
        return FALSE;
    }
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE dialogTemplate, CWnd* pParentWnd)
{
    // The parent is stored even when creation is refused.
    m_pParentWnd = pParentWnd;
    if (dialogTemplate == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    HookWindowCreate(this);
    const HWND hWnd = ::CreateDialogIndirectParam(::GetModuleHandle(nullptr), dialogTemplate,
                                                  pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr,
                                                  AfxDlgProc, 0);
    UnhookWindowCreate();
    // Success also requires that creation attached the new window to this object.
    return hWnd != nullptr && hWnd == m_hWnd;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The BOOL from OnInitDialog becomes the message result that the procedure above sees.
    return OnInitDialog();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    // A modeless dialog needs the dialog manager's keyboard handling (Tab, Enter, Esc).
    const bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST);
    // Only keyboard messages are offered; TRUE means the dialog manager handled the message and it
    // must not be dispatched again.
    return input && ::IsDialogMessage(m_hWnd, pMsg);
}
