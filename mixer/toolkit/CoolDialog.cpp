/*
 * Implements CCoolDialog's handling. On init it takes the colours of the window that opened it and
 * passes the scheme to its children. Scheme messages are answered before the framework sees them.
 * The background is painted from a cached bitmap, which is dropped on resize, on destroy, on a
 * scheme change and on a display change that needs it.
 */
#include "mixer/toolkit/CoolDialog.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolMessages.h"

IMPLEMENT_DYNAMIC(CCoolDialog, CDialog)

BEGIN_MESSAGE_MAP(CCoolDialog, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
END_MESSAGE_MAP()

CCoolDialog::CCoolDialog(CWnd* pParentWnd)
{
    // Stored in the framework's own member, where OpeningWindow reads it back.
    m_pParentWnd = pParentWnd;
}

BOOL CCoolDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    TakeOpeningWindowsScheme();
    CoolPassSchemeOn(m_hWnd, m_scheme);
    // TRUE lets the system give focus to the first control.
    return TRUE;
}

HWND CCoolDialog::OpeningWindow() const
{
    // A modal dialog's owner is the top-level window of the one that opened it, so
    // the window handed to the dialog comes first.
    if (m_pParentWnd != nullptr && m_pParentWnd->GetSafeHwnd() != nullptr) {
        return m_pParentWnd->GetSafeHwnd();
    }
    // With no window handed in, the dialog's parent or owner is used instead.
    return ::GetParent(m_hWnd);
}

void CCoolDialog::TakeOpeningWindowsScheme()
{
    const HWND opener = OpeningWindow();
    if (opener == nullptr) {
        return; // the toolkit defaults stay
    }
    CoolTakeChosenColours(m_scheme, opener);
}

void CCoolDialog::OnSchemeChanged()
{
    m_background.Free();
}

BOOL CCoolDialog::SchemeBackgroundBitmap(CCoolBitmap** out)
{
    *out = m_background.IsEmpty() ? nullptr : &m_background;
    return *out != nullptr;
}

BOOL CCoolDialog::SchemeBackgroundRect(RECT* out)
{
    if (m_hWnd == nullptr || !::GetClientRect(m_hWnd, out)) {
        return FALSE;
    }
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(out), 2);
    return TRUE;
}

LRESULT CCoolDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Container, m_hWnd, message, wParam, lParam,
                                &result)) {
        return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CCoolDialog::OnEraseBkgnd(CDC* pDC)
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    CoolPaintBackground(m_background, pDC->GetSafeHdc(), client, m_scheme);
    return TRUE;
}

void CCoolDialog::OnSize(UINT nType, int cx, int cy)
{
    // The cached background has the old size, so it is dropped and the whole client is invalidated
    // without an erase.
    OnSchemeChanged();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    // One repaint after all controls moved, not one per control.
    ::LockWindowUpdate(m_hWnd);
    CoolLayoutAnchoredChildren(m_hWnd);
    ::LockWindowUpdate(nullptr);
    CDialog::OnSize(nType, cx, cy);
}

void CCoolDialog::OnDestroy()
{
    OnSchemeChanged();
    CDialog::OnDestroy();
}

LRESULT CCoolDialog::OnDisplayChange(WPARAM wParam, LPARAM)
{
    // Only a colour depth that the cached bitmap can no longer serve drops it and repaints with an
    // erase.
    if (CoolBackgroundNeedsRebuild(m_background, static_cast<int>(wParam))) {
        OnSchemeChanged();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return Default();
}
