/*
 * Skins an edit control by compositing each paint off screen. The native edit prints its client
 * area into a content bitmap, filled with the key brush and coloured by CtlColor. A cached
 * gradient face and an optional focus frame are drawn, and then the content bitmap is laid over
 * them with the key colour left out. Messages that would make the edit paint itself on screen run
 * through CoolWithoutPainting and are followed by a full invalidate. Resizes, scheme changes and
 * display changes free both bitmaps, so the next paint rebuilds them.
 */
#include "mixer/toolkit/CoolEdit.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolKeyedContent.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPaintDC.h"
#include "mixer/toolkit/CoolWithoutPainting.h"

#include "platform/mfc/WindowDC.h"

IMPLEMENT_DYNAMIC(CCoolEdit, CEdit)

BEGIN_MESSAGE_MAP(CCoolEdit, CEdit)
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CCoolEdit::CCoolEdit()
{
    // Style 1 equals kMaxSchemeStyle, the highest this owner accepts, so
    // CCoolOwnedScheme::SetStyle takes it.
    m_scheme.SetStyle(1);
}

void CCoolEdit::OnSchemeChanged()
{
    // Emptying both bitmaps makes the next OnPaint rebuild the face (it checks IsEmpty) and lets
    // CoolEnsureContentBitmap create the content bitmap at the current size.
    m_background.Free();
    m_content.Free();
}

bool CCoolEdit::RepaintsAfterStandardHandling(UINT message)
{
    // Each of these can change text, caret or selection, which the native edit would otherwise
    // draw straight to the screen.
    switch (message) {
    case WM_SETTEXT:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_COMMAND: // the edit's own context menu: cut, paste, undo
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        return true;
    default:
        return false;
    }
}

LRESULT CCoolEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The edit is handed the copy instead of the caller's font; Retire runs only after the edit
    // has taken the new handle.
    if (message == WM_SETFONT) {
        // The native painting gets a copy of the font without smoothed edges.
        const HFONT sharp = m_font.Copy(reinterpret_cast<HFONT>(wParam));
        result = CEdit::WindowProc(message, reinterpret_cast<WPARAM>(sharp), lParam);
        m_font.Retire();
        return result;
    }
    // Scheme messages answered here never reach the native edit.
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &result)) {
        return result;
    }
    if (RepaintsAfterStandardHandling(message)) {
        // DefWindowProc bypasses this class's message map and goes straight to the native edit;
        // the invalidate afterwards redraws the whole field in the skin.
        result = CoolWithoutPainting(m_hWnd, [&] { return DefWindowProc(message, wParam, lParam); });
        Repaint();
        return result;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

void CCoolEdit::OnPaint()
{
    CCoolPaintDC dc(this);
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    CCoolSharpFont::Sharpen(m_hWnd, m_font);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // The client rectangle starts at 0,0, so right and bottom are the width and height.
    const int width = client.right;
    const int height = client.bottom;
    // The face is rebuilt only after OnSchemeChanged or OnSize emptied it.
    if (m_background.IsEmpty()) {
        CoolBuildContentFace(m_background, dc, width, height, m_scheme);
    }
    CoolEnsureContentBitmap(m_content, dc, width, height);
    // The edit fills its whole client area with the key brush before its text.
    CoolPrintNativeContent(m_hWnd, m_content, dc, PRF_CLIENT | PRF_ERASEBKGND);
    // Order matters: face first, then the frame, then the keyed content, so the face and frame
    // show wherever the edit left key pixels.
    m_background.Draw(dc, 0, 0);
    if (m_focused) {
        DrawFocusFrame(dc, client);
    }
    m_content.DrawKeyed(dc, 0, 0, kColorKey);
}

void CCoolEdit::DrawFocusFrame(CDC& dc, const RECT& client) const
{
    // The same colour on both sides gives a flat one-pixel frame on the client's outer edge, which
    // text reaching the edge can cover.
    const COLORREF luminance = m_scheme.Color(CCoolColorScheme::kLuminance);
    dc.Draw3dRect(&client, luminance, luminance);
}

void CCoolEdit::OnNcPaint()
{
    const LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    // Default is called only for the scroll bars; the rings drawn below then cover the native
    // edge.
    if ((style & (WS_HSCROLL | WS_VSCROLL)) != 0) {
        Default(); // the scroll bars
    }
    RECT window = {};
    RECT client = {};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Every ring of the border gets the frame, so no native edge is left between.
    const int border = client.left - window.left;
    CWindowDC dc(this);
    // A window context has its origin at the window's top-left corner, so the rings start at 0,0.
    RECT ring = {0, 0, window.right - window.left, window.bottom - window.top};
    for (int i = 0; i < border; ++i) {
        dc.Draw3dRect(&ring, m_scheme.Color(CCoolColorScheme::kHighlight),
                      m_scheme.Color(CCoolColorScheme::kShadow));
        ::InflateRect(&ring, -1, -1);
    }
}

BOOL CCoolEdit::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers every pixel
}

void CCoolEdit::OnSize(UINT nType, int cx, int cy)
{
    // The cached bitmaps have the old size; they are dropped before the edit handles the resize.
    OnSchemeChanged();
    CEdit::OnSize(nType, cx, cy);
}

void CCoolEdit::OnSetFocus(CWnd*)
{
    // The standard focus handling runs hidden; m_focused changes afterwards so the repaint draws
    // the new frame.
    CoolWithoutPainting(m_hWnd, [this] { return Default(); });
    m_focused = true;
    Repaint();
}

void CCoolEdit::OnKillFocus(CWnd*)
{
    CoolWithoutPainting(m_hWnd, [this] { return Default(); });
    m_focused = false;
    Repaint();
}

LRESULT CCoolEdit::OnDisplayChange(WPARAM wParam, LPARAM)
{
    // WM_DISPLAYCHANGE carries the new bits per pixel in wParam, passed on to decide whether the
    // face must be rebuilt.
    if (CoolBackgroundNeedsRebuild(m_background, static_cast<int>(wParam))) {
        OnSchemeChanged();
        Repaint();
    }
    return Default();
}

HBRUSH CCoolEdit::CtlColor(CDC* pDC, UINT nCtlColor)
{
    // -1 means the edit's colours are left untouched; the key brush is returned for every kind.
    int textRole = -1;
    if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_MSGBOX) {
        textRole = CCoolColorScheme::kBrightLuminance;
    } else if (nCtlColor == CTLCOLOR_STATIC) { // read-only or disabled
        textRole = CCoolColorScheme::kLuminance;
    }
    // The key brush fills the background and the text is drawn transparently on it, so after keyed
    // drawing only the text pixels differ from the key.
    if (textRole >= 0) {
        pDC->SetTextColor(m_scheme.Color(textRole));
        pDC->SetBkColor(kColorKey);
        pDC->SetBkMode(TRANSPARENT);
    }
    return m_keyBrush;
}
