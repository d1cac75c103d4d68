/*
 * Paints a static control in the toolkit's colour scheme, choosing one of three paths in OnPaint.
 * Kinds whose picture the standard control draws are painted by Default() and then get their text
 * drawn over them through a client DC. Group boxes and bitmaps draw straight onto the window.
 * Labels are composed in an off-screen buffer over a background cached once per enabled state.
 * Text too large for the control turns on scroll mode, where pointer movement drives a timer that
 * shifts the text. Size, enable and text changes run the standard handler through
 * CoolWithoutPainting and then repaint, and size or display changes drop the cached bitmaps first.
 */
#include "mixer/toolkit/CoolStatic.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPaintDC.h"
#include "mixer/toolkit/CoolParentBackground.h"
#include "mixer/toolkit/CoolWithoutPainting.h"

#include "platform/mfc/ClientDC.h"

IMPLEMENT_DYNAMIC(CCoolStatic, CStatic)

BEGIN_MESSAGE_MAP(CCoolStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_ENABLE()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
    ON_WM_MOUSEMOVE()
    ON_WM_CAPTURECHANGED()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

using Scheme = CCoolColorScheme;

// Room the text keeps from each edge of the control.
constexpr int kTextMargin = 2;

// Label kinds are SS_LEFT, SS_CENTER and SS_RIGHT (all at or below SS_RIGHT), plus SS_SIMPLE and
// SS_LEFTNOWORDWRAP; only these get the margin and alignment of LayoutLabel.
bool IsLabelKind(UINT kind) { return kind <= SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP; }

// Kinds whose picture the standard control draws: icons, rectangles, frames,
// owner-drawn items, metafiles and etched lines.
bool IsNativeKind(UINT kind)
{
    // SS_BITMAP lies between the two ranges, so bitmaps are never native and fall to PaintDirect;
    // the group-box kind is cut out of the first range for the same reason.
    return (kind >= SS_ICON && kind <= SS_USERITEM && kind != CCoolStatic::kGroupBoxKind) ||
           kind == SS_OWNERDRAW || (kind >= SS_ENHMETAFILE && kind <= SS_ETCHEDFRAME);
}

// Their window text names a resource, it is not shown.
bool TextNamesPicture(UINT kind) { return kind == SS_ICON || kind == SS_BITMAP || kind == SS_ENHMETAFILE; }

// Only these three messages change the scheme, so only they cause the scheme to be passed on to
// other windows.
bool IsSchemeChange(UINT message)
{
    return message == WM_COOL_SETCOLOR || message == WM_COOL_SETLIGHTPOINT ||
           message == WM_COOL_SETRENDERMODE;
}

std::string WindowText(HWND window)
{
    // One extra character leaves room for the terminating null that GetWindowTextA writes.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    // Shrinks the string to the number of characters actually copied, so a failed or empty read
    // leaves an empty string.
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A font in dc for the length of a paint.
class FontSelection {
public:
    FontSelection(HFONT font, CDC& dc) : m_dc(dc)
    {
        // A null font selects nothing, so m_old stays null and the destructor restores nothing.
        m_old = font != nullptr ? dc.SelectObject(static_cast<HGDIOBJ>(font)) : nullptr;
    }
    ~FontSelection()
    {
        if (m_old != nullptr) {
            m_dc.SelectObject(m_old);
        }
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    CDC& m_dc;
    HGDIOBJ m_old;
};

} // namespace

CCoolStatic::CCoolStatic() : m_scheme(*this)
{
    // New statics use the luminance style until a scheme message says otherwise.
    m_scheme.SetStyle(kLuminanceStyle);
}

void CCoolStatic::OnSchemeChanged()
{
    // All three bitmaps are rebuilt lazily: Background creates a background when it is empty, and
    // PaintBuffered creates the buffer the same way, each at the client size of that paint.
    m_normalBackground.Free();
    m_disabledBackground.Free();
    m_buffer.Free();
}

int CCoolStatic::EstimateWrappedHeight(SIZE text, int availableWidth)
{
    // Assumes the text wraps into full columns of the available width; e.g. a 250×16 text in 100
    // pixels gives 16 × (2 + 1) = 48 pixels.
    const int width = availableWidth > 0 ? availableWidth : 1; // a sliver still holds a column
    return text.cy * (text.cx / width + 1);
}

LRESULT CCoolStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // A scheme message this control answers never reaches CStatic.
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &result)) {
        // Passing on waits until CoolMoreOfSchemeComing reports no more scheme messages, so a
        // burst of changes is forwarded once, after the last one.
        if (IsSchemeChange(message) && !CoolMoreOfSchemeComing(m_hWnd)) {
            CoolPassSchemeOn(m_hWnd, m_scheme);
        }
        return result;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

UINT CCoolStatic::Kind() const { return WindowStyle() & kKindMask; }

DWORD CCoolStatic::WindowStyle() const
{
    return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
}

HFONT CCoolStatic::Font() const
{
    // Prefers the font the standard control reports and falls back to the one OnSetFont stored.
    const auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    return font != nullptr ? font : m_font;
}

bool CCoolStatic::IsEnabled() const { return IsWindowEnabled(m_hWnd) != FALSE; }

void CCoolStatic::OnPaint()
{
    // The scheme's anchor is measured before any path runs, so all three paths see it.
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    const UINT kind = Kind();
    // Native kinds are routed before a paint DC is made, because PaintNativeThenText lets
    // Default() do the window's own painting.
    if (IsNativeKind(kind)) {
        PaintNativeThenText();
        return;
    }
    CCoolPaintDC dc(this);
    CRect client;
    GetClientRect(m_hWnd, &client);
    if (client.IsRectEmpty()) {
        return;
    }
    if (kind == kGroupBoxKind || kind == kBitmapKind) {
        PaintDirect(dc, client, kind);
    } else {
        PaintBuffered(dc, client, kind);
    }
}

void CCoolStatic::PaintBuffered(CCoolDC& windowDc, const CRect& client, UINT kind)
{
    // The buffer is sized to the client area when it is created; OnSize frees it, so a stale size
    // is never reused.
    if (m_buffer.IsEmpty() && !m_buffer.CreateCompatible(windowDc, client.Width(), client.Height())) {
        return;
    }
    CCoolDC memory;
    if (!memory.CreateCompatibleDC(&windowDc)) {
        return;
    }
    // The font is selected into the memory DC before measuring, so measured sizes match the drawn
    // text.
    const HGDIOBJ oldBitmap = memory.SelectObject(m_buffer.Handle());
    {
        const FontSelection font(Font(), memory);
        TextLayout layout = MeasureText(memory, client);
        LayoutLabel(layout, client, kind);
        Background(windowDc, client).Draw(memory, 0, 0);
        if (!layout.text.empty()) {
            DrawLabelText(memory, layout, TextColour(false));
        }
        windowDc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    }
    // The buffer is deselected before Release so the bitmap is no longer held by the memory DC.
    memory.SelectObject(oldBitmap);
    m_buffer.Release(true);
}

// Group boxes and bitmaps draw straight on the window; a drawing buffer left from
// another kind is given up.
void CCoolStatic::PaintDirect(CCoolDC& windowDc, const CRect& client, UINT kind)
{
    // Freeing through OnSchemeChanged also drops both cached backgrounds, which these kinds do not
    // use.
    if (!m_buffer.IsEmpty()) {
        OnSchemeChanged();
    }
    const FontSelection font(Font(), windowDc);
    if (kind == kBitmapKind) {
        DrawBitmap(windowDc, client);
        return;
    }
    TextLayout layout = MeasureText(windowDc, client);
    // A group box paints no background of its own, only its frame and caption.
    DrawGroupBox(windowDc, client, layout);
}

// Pictures of the standard kinds are the standard control's; a text such a static
// holds is drawn over them in the scheme's colours.
void CCoolStatic::PaintNativeThenText()
{
    if (!m_buffer.IsEmpty()) {
        OnSchemeChanged();
    }
    // The standard control paints its picture first; the scheme-coloured text is then drawn on
    // top.
    Default();
    const UINT kind = Kind();
    CRect client;
    GetClientRect(m_hWnd, &client);
    if (TextNamesPicture(kind) || client.IsRectEmpty()) {
        return;
    }
    CClientDC dc(this);
    const FontSelection font(Font(), dc);
    TextLayout layout = MeasureText(dc, client);
    LayoutLabel(layout, client, kind);
    if (!layout.text.empty()) {
        DrawLabelText(dc, layout, TextColour(false));
    }
}

CCoolStatic::TextLayout CCoolStatic::MeasureText(CDC& dc, const CRect& client)
{
    TextLayout layout;
    layout.text = TextNamesPicture(Kind()) ? std::string() : WindowText(m_hWnd);
    if (layout.text.empty()) {
        // An empty text still gets the height of one line, measured on "X", so group-box captions
        // and estimates have a line height.
        layout.size = CSize(0, dc.GetTextExtent("X", 1).cy);
    } else {
        CRect measured;
        dc.DrawText(layout.text, measured, DT_CALCRECT | DT_EXPANDTABS);
        layout.size = measured.Size();
    }
    const int availableWidth = client.Width() - 2 * kTextMargin;
    const int availableHeight = client.Height() - 2 * kTextMargin;
    layout.format = DT_EXPANDTABS;
    int estimatedHeight = layout.size.cy;
    // Example: a 104×40 client leaves 100×36; a 250×16 text turns on word breaks, estimates 48
    // pixels, and so switches to scroll mode.
    if (layout.size.cx > availableWidth) {
        layout.format |= DT_WORDBREAK;
        estimatedHeight = EstimateWrappedHeight(layout.size, availableWidth);
    }
    if (estimatedHeight > availableHeight) {
        m_scrollMode = true;
    }
    // A centred style replaces the format, dropping any word break, so the text stays on one
    // vertically centred line.
    if (WindowStyle() & kCentred) {
        layout.format = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    }
    // The rectangle starts at the origin without the margin offset; LayoutLabel moves it inside
    // the margin for label kinds.
    layout.rect = CRect(0, 0, availableWidth, availableHeight);
    return layout;
}

void CCoolStatic::LayoutLabel(TextLayout& layout, const CRect& client, UINT kind) const
{
    if (!IsLabelKind(kind)) {
        return; // the text keeps the available rectangle at the origin
    }
    layout.rect = client;
    layout.rect.DeflateRect(kTextMargin, kTextMargin);
    if (kind == SS_CENTER) {
        layout.format |= DT_CENTER;
    } else if (kind == SS_RIGHT) {
        layout.format |= DT_RIGHT;
    } else if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) {
        // These kinds never wrap, so the word break MeasureText may have added is taken off again.
        layout.format &= ~static_cast<UINT>(DT_WORDBREAK);
    }
}

CCoolBitmap& CCoolStatic::Background(HDC windowDc, const CRect& client)
{
    const bool disabled = !IsEnabled();
    // Each enabled state has its own cache, so enabling or disabling switches bitmaps without
    // redrawing the background.
    CCoolBitmap& background = disabled ? m_disabledBackground : m_normalBackground;
    // An existing background is returned as it is, and so is one whose creation failed.
    if (!background.IsEmpty() || !background.CreateCompatible(windowDc, client.Width(), client.Height())) {
        return background;
    }
    const CDC window(windowDc);
    CCoolDC memory;
    if (!memory.CreateCompatibleDC(&window)) {
        // Without a memory DC the new bitmap is freed, so the next paint tries again.
        background.Free();
        return background;
    }
    const HGDIOBJ old = memory.SelectObject(background.Handle());
    DrawBackground(memory, client, disabled);
    memory.SelectObject(old);
    background.Release(false);
    return background;
}

void CCoolStatic::DrawBackground(CCoolDC& dc, const CRect& client, bool disabled)
{
    const int style = m_scheme.Style();
    if (style == kTransparentStyle) {
        CoolCopyParentBackground(m_hWnd, dc, client.Width(), client.Height()); // none: left undrawn
        return;
    }
    const bool flat = m_scheme.Has(Scheme::kFlat);
    // Face style: a solid face when disabled or flat, otherwise a radial gradient from shadow to
    // highlight around the scheme's light point.
    if (style == kFaceStyle) {
        if (disabled || flat) {
            dc.FillSolidRect(client, Colour(Scheme::kFace));
        } else {
            POINT light = m_scheme.LightPoint(); // a clamped copy; the scheme keeps its own
            dc.FillGradient(client, Colour(Scheme::kShadow), Colour(Scheme::kHighlight), &light,
                            CCoolDC::kRadialGradient);
        }
    } else if (disabled) {
        dc.FillSolidRect(client, Colour(Scheme::kDarkLuminance));
    } else if (flat) {
        dc.FillSolidRect(client, Colour(Scheme::kLuminance));
    } else {
        // Luminance style: the gradient goes from dark luminance to luminance around the client
        // centre, independent of the light point.
        POINT centre = client.CenterPoint();
        dc.FillGradient(client, Colour(Scheme::kDarkLuminance), Colour(Scheme::kLuminance), &centre,
                        CCoolDC::kRadialGradient);
    }
    // Highlight on the top and left, shadow on the bottom and right: the label looks raised.
    dc.Draw3dRect(client, Colour(Scheme::kHighlight), Colour(Scheme::kShadow));
}

void CCoolStatic::DrawGroupBox(CDC& dc, const CRect& client, TextLayout& layout)
{
    // Shadow first gives a sunken frame; the optional inner raised frame one pixel in makes it an
    // etched double line.
    dc.Draw3dRect(client, Colour(Scheme::kShadow), Colour(Scheme::kHighlight));
    if (WindowStyle() & kDoubleFrame) {
        CRect inner = client;
        inner.DeflateRect(1, 1);
        dc.Draw3dRect(inner, Colour(Scheme::kHighlight), Colour(Scheme::kShadow));
    }
    if (layout.text.empty()) {
        return;
    }
    const int width = layout.size.cx;
    const DWORD style = WindowStyle();
    // The caption box starts 2 pixels in and is 4 pixels wider than the text; the right-aligned
    // one ends 2 pixels before the right edge.
    layout.rect = CRect(2, 2, width + 4, client.bottom);
    if (style & kCaptionRight) {
        layout.rect.left = client.right - width - 5;
        layout.rect.right = client.right - 2;
    } else if (style & kCentred) {
        // Example: a 200-pixel client with 60-pixel text gives side 70 and a caption box from 68
        // to 130.
        const int side = (client.right - width - client.left) / 2;
        layout.rect.left = side - 2;
        layout.rect.right = client.right - side;
    }
    // Centred in its rectangle, but at the top: the caption sits on the frame's edge.
    layout.format = DT_CENTER | DT_SINGLELINE | DT_EXPANDTABS;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Colour(Scheme::kDimText));
    CRect shifted = layout.rect;
    shifted.OffsetRect(1, 0);
    // The dim copy one pixel to the right is a shadow behind the caption drawn next.
    dc.DrawText(layout.text, shifted, layout.format);
    DrawLabelText(dc, layout, TextColour(true));
}

void CCoolStatic::DrawBitmap(CCoolDC& dc, const CRect& client)
{
    if (m_scheme.Style() == kTransparentStyle) {
        // Transparent bitmaps get the parent's background first, so skipped pixels show it.
        CoolCopyParentBackground(m_hWnd, dc, client.Width(), client.Height());
    }
    const HBITMAP bitmap = GetBitmap();
    BITMAP description = {};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof description, &description) == 0) {
        return;
    }
    CDC source;
    if (!source.CreateCompatibleDC(&dc)) {
        return;
    }
    const HGDIOBJ old = source.SelectObject(static_cast<HGDIOBJ>(bitmap));
    // The bitmap is stretched to the whole client area, and pixels of m_transparentColor are not
    // copied.
    dc.TransparentBlt(0, 0, client.Width(), client.Height(), source, 0, 0, description.bmWidth,
                      description.bmHeight, m_transparentColor);
    source.SelectObject(old);
}

void CCoolStatic::DrawLabelText(CDC& dc, const TextLayout& layout, COLORREF colour)
{
    // Saving the DC also undoes the clip rectangle ScrolledRect sets, so later drawing is not
    // clipped.
    const int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    CRect rect = m_scrollMode ? ScrolledRect(dc, layout) : layout.rect;
    if (m_scheme.Has(Scheme::kRaisedText)) {
        dc.SetTextColor(Colour(Scheme::kShadow));
        dc.DrawText(layout.text, rect, layout.format);
        // Shadow at the rectangle, highlight 2 pixels down and right, then the main text 1 pixel
        // down and right, between the two.
        rect.OffsetRect(2, 2);
        dc.SetTextColor(Colour(Scheme::kHighlight));
        dc.DrawText(layout.text, rect, layout.format);
        rect.OffsetRect(-1, -1);
    }
    dc.SetTextColor(colour);
    dc.DrawText(layout.text, rect, layout.format);
    dc.RestoreDC(saved);
}

// In scroll mode the text is clipped to its rectangle and moved up by the offset.
// Once it has left at the top it comes in again from the bottom, and the other way round.
CRect CCoolStatic::ScrolledRect(CDC& dc, const TextLayout& layout)
{
    CRect measured = layout.rect;
    dc.DrawText(layout.text, measured, layout.format | DT_CALCRECT);
    CRect client;
    GetClientRect(m_hWnd, &client);
    // The offset wraps: past the measured height the text starts below the client area, and beyond
    // one client height below it comes back from the top.
    if (measured.Height() < m_scrollOffset) {
        m_scrollOffset = -client.Height();
    } else if (m_scrollOffset < -client.Height()) {
        m_scrollOffset = measured.Height();
    }
    dc.IntersectClipRect(layout.rect);
    CRect rect = layout.rect;
    // Only the top moves; the bottom returns to where it was. E.g. a rect from 2 to 38 with offset
    // 10 becomes −8 to 38.
    rect.OffsetRect(0, -m_scrollOffset);
    rect.bottom += m_scrollOffset;
    return rect;
}

COLORREF CCoolStatic::TextColour(bool groupBox) const
{
    const bool enabled = IsEnabled();
    // Only luminance-style labels use the luminance colours; group boxes and other styles use text
    // and dim text.
    if (!groupBox && m_scheme.Style() == kLuminanceStyle) {
        return Colour(enabled ? Scheme::kBrightLuminance : Scheme::kLuminance);
    }
    return Colour(enabled ? Scheme::kText : Scheme::kDimText);
}

void CCoolStatic::Repaint() const
{
    const HWND parent = ::GetParent(m_hWnd);
    // A transparent static shows its parent, so the parent's area under it (the screen rectangle
    // mapped into the parent's client coordinates) is invalidated too.
    if (parent != nullptr && (GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) {
        CRect place;
        GetWindowRect(m_hWnd, &place);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
        InvalidateRect(parent, &place, TRUE);
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CCoolStatic::OnEraseBkgnd(CDC*)
{
    return TRUE; // every paint covers what it shows
}

LRESULT CCoolStatic::StandardWithoutPainting()
{
    return CoolWithoutPainting(m_hWnd, [this] { return Default(); });
}

void CCoolStatic::OnSize(UINT, int, int)
{
    // The cached bitmaps match the old client size, so they are dropped before the standard
    // handler runs.
    OnSchemeChanged();
    StandardWithoutPainting();
    Repaint();
}

void CCoolStatic::OnEnable(BOOL)
{
    StandardWithoutPainting();
    Repaint();
}

LRESULT CCoolStatic::OnSetText(WPARAM, LPARAM)
{
    const LRESULT result = StandardWithoutPainting();
    Repaint();
    return result;
}

// Statics without text (frames, which serve as group boxes) keep no font of their
// own; the caption is drawn in the one they were given all the same.
LRESULT CCoolStatic::OnSetFont(WPARAM wParam, LPARAM)
{
    // wParam is kept as the fallback Font() uses when WM_GETFONT answers null.
    m_font = reinterpret_cast<HFONT>(wParam);
    return Default();
}

LRESULT CCoolStatic::OnDisplayChange(WPARAM wParam, LPARAM)
{
    // wParam of WM_DISPLAYCHANGE is the new colour depth; the caches are rebuilt only if
    // CoolBackgroundNeedsRebuild says it no longer matches the buffer.
    if (CoolBackgroundNeedsRebuild(m_buffer, static_cast<int>(wParam))) {
        OnSchemeChanged();
        Repaint();
    }
    return Default();
}

// A static lets the pointer through to its parent; one that scrolls needs to see it.
LRESULT CCoolStatic::OnNcHitTest(WPARAM, LPARAM)
{
    return m_scrollMode ? HTCLIENT : Default();
}

void CCoolStatic::OnMouseMove(UINT, CPoint point)
{
    if (m_scrollMode) {
        CRect client;
        GetClientRect(m_hWnd, &client);
        if (client.PtInRect(point)) {
            // The first move inside starts the timer and takes the capture, so the control sees
            // the pointer leave.
            if (m_scrollTimer == 0) {
                m_scrollTimer = SetTimer(m_hWnd, kScrollTimerId, kScrollPeriodMs, nullptr);
                SetCapture(m_hWnd);
            }
            // Below the centre the text moves up, above it down; faster farther out.
            m_scrollSpeed = (point.y - (client.top + client.bottom) / 2) * 8 / client.Height();
        } else {
            // Outside the client area scrolling stops and the text returns to its resting place.
            StopScrolling();
            m_scrollOffset = 0;
            Repaint();
        }
    }
    Default();
}

// Without the capture the control would not see the pointer leave.
void CCoolStatic::OnCaptureChanged(CWnd* pWnd)
{
    // Scrolling stops when another window takes the capture or nobody holds it; StopScrolling's
    // own ReleaseCapture lands here with the timer already zero.
    if (m_scrollTimer != 0 && (pWnd == nullptr || pWnd->GetSafeHwnd() != m_hWnd)) {
        StopScrolling();
        m_scrollOffset = 0;
        Repaint();
    }
    Default();
}

void CCoolStatic::OnTimer(UINT_PTR nIDEvent)
{
    // Other timers, or a tick after scrolling stopped, go to the standard handler.
    if (nIDEvent != kScrollTimerId || m_scrollTimer == 0) {
        Default();
        return;
    }
    m_scrollOffset += m_scrollSpeed;
    Repaint();
}

void CCoolStatic::StopScrolling()
{
    const UINT_PTR timer = m_scrollTimer;
    m_scrollTimer = 0; // first: releasing the capture below comes back here
    if (timer != 0) {
        KillTimer(m_hWnd, timer);
    }
    if (GetCapture() == m_hWnd) {
        ReleaseCapture();
    }
}

void CCoolStatic::OnDestroy()
{
    // Kills the timer and releases the capture while the window still exists.
    StopScrolling();
    Default();
}
