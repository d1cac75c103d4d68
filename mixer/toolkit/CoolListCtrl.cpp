/*
 * Skins a list view by the same compositing as the edit: the list's background and text background
 * are set to the key, it prints into the content bitmap, and that bitmap is laid keyed over a
 * gradient face with a frame that depends on focus. Unlike the edit, the list keeps m_clearContent
 * so the content bitmap is wiped with the key after it is recreated or rows are deleted. Focus,
 * key, scroll and wheel messages run their standard handling visibly and invalidate the whole
 * client area.
 */
#include "mixer/toolkit/CoolListCtrl.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolKeyedContent.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPaintDC.h"

IMPLEMENT_DYNAMIC(CCoolListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CCoolListCtrl, CListCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_NOTIFY_REFLECT(LVN_DELETEALLITEMS, OnDeleteItems)
    ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItems)
    ON_NOTIFY_REFLECT(LVN_INSERTITEM, OnInsertItem)
END_MESSAGE_MAP()

CCoolListCtrl::CCoolListCtrl()
{
    // Style 1 equals kMaxSchemeStyle, so the owned scheme accepts it.
    m_scheme.SetStyle(1);
}

void CCoolListCtrl::OnSchemeChanged()
{
    m_background.Free();
    m_content.Free();
}

LRESULT CCoolListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (message == WM_SETFONT) {
        // The native painting gets a copy of the font without smoothed edges.
        const HFONT sharp = m_font.Copy(reinterpret_cast<HFONT>(wParam));
        result = CListCtrl::WindowProc(message, reinterpret_cast<WPARAM>(sharp), lParam);
        m_font.Retire();
        return result;
    }
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &result)) {
        // Among the scheme messages answered here, only a colour change invalidates the list at
        // once.
        if (message == WM_COOL_SETCOLOR) {
            Repaint();
        }
        return result;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// Runs whenever the face is rebuilt, so the text colour follows the scheme after OnSchemeChanged
// or a resize.
void CCoolListCtrl::TakeKeyColours()
{
    SetBkColor(kColorKey);
    SetTextBkColor(kColorKey);
    SetTextColor(m_scheme.Color(CCoolColorScheme::kBrightLuminance));
}

void CCoolListCtrl::OnPaint()
{
    CCoolPaintDC dc(this);
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    CCoolSharpFont::Sharpen(m_hWnd, m_font);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (m_background.IsEmpty()) {
        // The colours are set before printing, so the list already paints on the key in this same
        // paint.
        TakeKeyColours();
        CoolBuildContentFace(m_background, dc, client.right, client.bottom, m_scheme);
    }
    // A new bitmap has undefined pixels, so it is marked to be wiped before its first print.
    if (CoolEnsureContentBitmap(m_content, dc, client.right, client.bottom)) {
        m_clearContent = true;
    }
    // The key is read back from the list, so clearing and keyed drawing use the background colour
    // the list actually holds.
    const COLORREF key = GetBkColor();
    if (m_clearContent) {
        CoolClearContent(m_content, dc, key);
        m_clearContent = false;
    }
    // With its background erased too: rows that scrolled away leave nothing behind.
    CoolPrintNativeContent(m_hWnd, m_content, dc, PRF_CLIENT | PRF_ERASEBKGND);
    m_background.Draw(dc, 0, 0);
    // The frame is drawn under the content, in the selection colour while focused and the dark
    // luminance otherwise.
    const COLORREF frame = m_scheme.Color(m_focused ? CCoolColorScheme::kSelectionHigh
                                                    : CCoolColorScheme::kDarkLuminance);
    dc.Draw3dRect(&client, frame, frame);
    m_content.DrawKeyed(dc, 0, 0, key);
}

BOOL CCoolListCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers every pixel
}

void CCoolListCtrl::OnSize(UINT nType, int cx, int cy)
{
    OnSchemeChanged();
    CListCtrl::OnSize(nType, cx, cy);
}

void CCoolListCtrl::OnSetFocus(CWnd* pOldWnd)
{
    // The focus flag changes after the standard handling, so the repaint draws the matching frame.
    CListCtrl::OnSetFocus(pOldWnd);
    m_focused = true;
    Repaint();
}

void CCoolListCtrl::OnKillFocus(CWnd* pNewWnd)
{
    CListCtrl::OnKillFocus(pNewWnd);
    m_focused = false;
    Repaint();
}

void CCoolListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The whole client area is invalidated before the list handles the key, so the next paint
    // recomposes every pixel.
    Repaint();
    CListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCoolListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    Repaint();
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CCoolListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    Repaint();
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

BOOL CCoolListCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    Repaint();
    return CListCtrl::OnMouseWheel(nFlags, zDelta, pt);
}

LRESULT CCoolListCtrl::OnDisplayChange(WPARAM wParam, LPARAM)
{
    if (CoolBackgroundNeedsRebuild(m_background, static_cast<int>(wParam))) {
        OnSchemeChanged();
        Repaint();
    }
    return Default();
}

void CCoolListCtrl::OnDeleteItems(NMHDR*, LRESULT* pResult)
{
    // Both reflected deletion notices set the flag, so the next paint wipes the content bitmap
    // with the key before the list prints.
    m_clearContent = true;
    *pResult = 0;
}

// Insertion only answers 0 and leaves the content bitmap as it is.
void CCoolListCtrl::OnInsertItem(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
}
