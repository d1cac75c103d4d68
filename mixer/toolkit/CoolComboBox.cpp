/*
 * A combo box that paints its closed face itself. The pixels come from a client-sized paint buffer
 * and two cached faces, one up and one pressed, which are built at the first paint after
 * OnSchemeChanged frees them. Scheme changes, a resize to another size and some display changes
 * free them. WindowProc answers scheme messages first, runs selection and focus changes through
 * the standard control with painting held off, then repaints once. It also answers the edit's and
 * list's colour requests with a single live brush. Flags for the pressed, focus and hover states
 * choose which face, frame and text colour each paint uses.
 */
#include "mixer/toolkit/CoolComboBox.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPaintDC.h"
#include "mixer/toolkit/CoolWithoutPainting.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCoolComboBox, CComboBox)

namespace {

using Scheme = CCoolColorScheme;

// The notification a list box sends its combo box when the selection moves.
constexpr UINT kListSelectionChanged = 1;

// The sunken depth of the face and the width of the drop-down button.
int EdgeWidth() { return std::max(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE)); }
int ButtonWidth() { return GetSystemMetrics(SM_CXHTHUMB); }

// Either owner-draw style sends the closed face's content through DrawItem instead of drawing the
// window text.
bool IsOwnerDrawn(HWND window)
{
    return (GetWindowLongPtrA(window, GWL_STYLE) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Tests the control's own style bit, not whether its parents are visible, unlike IsWindowVisible.
bool IsVisible(HWND window) { return (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

} // namespace

CCoolComboBox::CCoolComboBox() : m_scheme(*this) {}

CCoolComboBox::~CCoolComboBox()
{
    // The hover timer is stopped only while the handle still names a live window.
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        m_hover.Stop(m_hWnd);
    }
}

void CCoolComboBox::OnSchemeChanged()
{
    // Paint rebuilds whichever of these bitmaps is empty, so the next paint shows the new colours
    // and flags.
    m_paintBuffer.Free();
    m_pressedFace.Free();
    m_upFace.Free();
}

LRESULT CCoolComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Scheme messages are answered before any control behaviour. Cases below that return skip the
    // standard control, and cases that break still reach it.
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &result)) {
        return result;
    }
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_NCPAINT:
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // The pressed flag follows the left button, and the message still goes on to the standard
        // control.
        m_pressed = message == WM_LBUTTONDOWN;
        Invalidate(); // the pressed face shows at once, whatever the list does
        break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        OnHoverStart();
        break;
    case WM_TIMER:
        // Only the hover timer is consumed here. Any other timer reaches the standard control.
        if (wParam == kHoverTimerId) {
            OnHoverTick(wParam);
            return 0;
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        // The edit field and the drop-down list get the same colours.
        return OnListColours(reinterpret_cast<HDC>(wParam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return OnFocusChange(message, wParam, lParam);
    case WM_COMMAND:
        // The list's selection change runs without painting, then the whole face is repainted once
        // with the new text.
        if (HIWORD(wParam) == kListSelectionChanged) {
            result = StandardWithoutPainting(message, wParam, lParam);
            Invalidate();
            return result;
        }
        break;
    case CB_SELECTSTRING:
    case CB_SETCURSEL:
        result = StandardWithoutPainting(message, wParam, lParam);
        // Programmatic selection repaints only a visible control. A hidden one is painted fresh
        // when shown.
        if (IsVisible(m_hWnd)) {
            Invalidate();
        }
        return result;
    case WM_DISPLAYCHANGE:
        return OnDisplayChange(wParam, lParam);
    case WM_SIZE:
        // The cached faces are dropped before the standard control resizes, and the message still
        // reaches it.
        OnSize(LOWORD(lParam), HIWORD(lParam));
        break;
    default:
        break;
    }
    return Standard(message, wParam, lParam);
}

LRESULT CCoolComboBox::Standard(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CComboBox::WindowProc(message, wParam, lParam);
}

LRESULT CCoolComboBox::StandardWithoutPainting(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CoolWithoutPainting(m_hWnd, [&] { return Standard(message, wParam, lParam); });
}

LRESULT CCoolComboBox::OnFocusChange(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The focus flag only changes which outer frame Paint draws, so the faces are not rebuilt.
    m_focus = message == WM_SETFOCUS;
    const LRESULT result = StandardWithoutPainting(message, wParam, lParam);
    Invalidate();
    return result;
}

// The edit field and the drop-down list in the style's colours. Only the brush of
// the latest answer is alive: the control paints with it before it asks again.
LRESULT CCoolComboBox::OnListColours(HDC dc)
{
    const COLORREF background = Colour(IsLuminanceStyle() ? Scheme::kDarkLuminance : Scheme::kFace);
    const COLORREF text = Colour(IsLuminanceStyle() ? Scheme::kBrightLuminance : Scheme::kText);
    m_listBrush.DeleteObject();
    m_listBrush.CreateSolidBrush(background);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    return reinterpret_cast<LRESULT>(static_cast<HBRUSH>(m_listBrush));
}

LRESULT CCoolComboBox::OnDisplayChange(WPARAM bitsPerPixel, LPARAM lParam)
{
    // The display change reaches the standard control either way. The faces are dropped only when
    // the buffer no longer suits the new colour depth.
    if (CoolBackgroundNeedsRebuild(m_paintBuffer, static_cast<int>(bitsPerPixel))) {
        OnSchemeChanged();
        Invalidate();
    }
    return Standard(WM_DISPLAYCHANGE, bitsPerPixel, lParam);
}

// Faces of another size would be cut or leave gaps. The standard control also sends
// itself sizes it already has (dropping and closing the list), which keep the faces.
void CCoolComboBox::OnSize(int width, int height)
{
    // An empty buffer has nothing to drop. For example, a 120×24 buffer with a new size of 150×24
    // drops all three bitmaps.
    if (!m_paintBuffer.IsEmpty() &&
        (m_paintBuffer.Width() != width || m_paintBuffer.Height() != height)) {
        OnSchemeChanged();
    }
}

void CCoolComboBox::OnHoverStart()
{
    // Repaints only when the hover tracker reports that the hover state changed.
    if (m_hover.OnMouseMove(m_hWnd)) {
        Invalidate();
    }
}

void CCoolComboBox::OnHoverTick(UINT_PTR timerId)
{
    // Repaints only when the timer tick ends or changes the hover state.
    if (m_hover.OnTimer(m_hWnd, timerId)) {
        Invalidate();
    }
}

// Erasing is not requested: Paint copies every invalid pixel from the buffer, so an erase would
// only flicker.
void CCoolComboBox::Invalidate() const { InvalidateRect(m_hWnd, nullptr, FALSE); }

void CCoolComboBox::Paint()
{
    if (!IsVisible(m_hWnd)) {
        return; // painting is suppressed while the standard control works
    }
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    CCoolPaintDC dc(this);
    CRect client;
    GetClientRect(m_hWnd, &client);
    // The buffer is created once at the client size and kept until OnSchemeChanged frees it. An
    // empty client draws nothing.
    if (client.IsRectEmpty() ||
        (m_paintBuffer.IsEmpty() && !m_paintBuffer.CreateCompatible(dc, client.Width(), client.Height()))) {
        return;
    }
    CCoolDC memory;
    if (!memory.CreateCompatibleDC(&dc)) {
        return;
    }
    const HGDIOBJ oldBitmap = memory.SelectObject(m_paintBuffer.Handle());
    // The control's font goes into the memory DC so the closed text matches the list. Without a
    // font the DC keeps its default.
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    const HGDIOBJ oldFont = font != nullptr ? memory.SelectObject(font) : nullptr;

    // Both faces are built at the first paint after a change, so pressing later needs no building.
    for (CCoolBitmap* face : {&m_upFace, &m_pressedFace}) {
        if (face->IsEmpty()) {
            BuildFace(dc, *face, face == &m_pressedFace, client);
        }
    }
    (m_pressed ? m_pressedFace : m_upFace).Draw(memory, 0, 0);
    // The frame is drawn fresh each paint because focus changes it without a rebuild.
    DrawOuterFrame(memory, client);
    CRect textArea = client;
    // The text area excludes the one-pixel outer frame and the drop-down button at the right.
    textArea.DeflateRect(1, 1);
    textArea.right -= ButtonWidth();
    DrawContent(memory, textArea);

    const RECT& invalid = dc.PaintRect();
    // Only the invalid part of the buffer reaches the screen.
    dc.BitBlt(invalid.left, invalid.top, invalid.right - invalid.left, invalid.bottom - invalid.top,
              &memory, invalid.left, invalid.top, SRCCOPY);
    // The font and bitmap are restored to the memory DC before the buffer is released.
    if (oldFont != nullptr) {
        memory.SelectObject(oldFont);
    }
    memory.SelectObject(oldBitmap);
    m_paintBuffer.Release(true);
}

// Background, sunken border, the text area's frame and the drop-down button; the
// button's inside tells the pressed face from the up face.
void CCoolComboBox::BuildFace(HDC windowDc, CCoolBitmap& face, bool pressed,
                              const CRect& client) const
{
    // Each face is the client's size, so it can be drawn at 0,0 over the whole buffer.
    if (!face.CreateCompatible(windowDc, client.Width(), client.Height())) {
        return;
    }
    const CDC window(windowDc);
    CCoolDC dc;
    if (!dc.CreateCompatibleDC(&window)) {
        // The failed face is freed so it stays empty and the next paint tries again.
        face.Free();
        return;
    }
    const HGDIOBJ old = dc.SelectObject(face.Handle());
    FillFaceBackground(dc, client);

    const COLORREF highlight = Colour(Scheme::kHighlight);
    const COLORREF shadow = Colour(Scheme::kShadow);
    const int edge = EdgeWidth();
    CRect inner = client;
    inner.DeflateRect(1, 1);
    // The rings start one pixel in, inside the frame drawn at each paint. With an edge of 3 there
    // is one sunken ring and then one raised ring; an edge of 2 gives the raised ring only, and 1
    // gives neither.
    for (int i = 0; i < edge - 2; ++i) {
        dc.Draw3dRect(inner, shadow, highlight);
        inner.DeflateRect(1, 1);
    }
    if (edge >= 2) {
        dc.Draw3dRect(inner, highlight, shadow);
        inner.DeflateRect(1, 1);
    }
    CRect textArea = inner;
    textArea.right -= ButtonWidth();
    dc.Draw3dRect(textArea, highlight, shadow);
    // The button sits right of the text area's frame and spans the inner height.
    CRect button(textArea.right, inner.top, textArea.right + ButtonWidth(), inner.bottom);
    // The button gets one raised ring per edge pixel, and its fill goes inside the last ring.
    for (int i = 0; i < edge; ++i) {
        dc.Draw3dRect(button, highlight, shadow);
        button.DeflateRect(1, 1);
    }
    FillButton(dc, button, pressed);
    dc.SelectObject(old);
    face.Release(false);
}

void CCoolComboBox::FillFaceBackground(CCoolDC& dc, const CRect& client) const
{
    const bool flat = m_scheme.Has(Scheme::kFlat);
    // Luminance style shades from dark luminance to luminance around the centre. Other styles
    // shade from shadow to highlight around the light point. A flat scheme gets a solid fill
    // instead.
    if (IsLuminanceStyle()) {
        if (flat) {
            dc.FillSolidRect(client, Colour(Scheme::kLuminance));
            return;
        }
        POINT centre = client.CenterPoint();
        dc.FillGradient(client, Colour(Scheme::kDarkLuminance), Colour(Scheme::kLuminance), &centre,
                        CCoolDC::kRadialGradient);
        return;
    }
    if (flat) {
        dc.FillSolidRect(client, Colour(Scheme::kFace));
        return;
    }
    POINT light = m_scheme.LightPoint(); // a clamped copy; the scheme keeps its own
    dc.FillGradient(client, Colour(Scheme::kShadow), Colour(Scheme::kHighlight), &light,
                    CCoolDC::kRadialGradient);
}

void CCoolComboBox::FillButton(CCoolDC& dc, const CRect& button, bool pressed) const
{
    // The pressed face uses the next brighter pair of luminance shades. A flat button takes only
    // the inner colour.
    const COLORREF outer = Colour(pressed ? Scheme::kLuminance : Scheme::kDarkLuminance);
    const COLORREF light = Colour(pressed ? Scheme::kBrightLuminance : Scheme::kLuminance);
    if (m_scheme.Has(Scheme::kFlat)) {
        dc.FillSolidRect(button, light);
        return;
    }
    POINT centre = button.CenterPoint();
    dc.FillGradient(button, outer, light, &centre, CCoolDC::kRadialGradient);
}

void CCoolComboBox::DrawOuterFrame(CCoolDC& dc, const CRect& client) const
{
    // A focused control gets a luminance frame; otherwise the frame is sunken, with shadow
    // top-left and highlight bottom-right.
    if (m_focus) {
        dc.Draw3dRect(client, Colour(Scheme::kBrightLuminance), Colour(Scheme::kLuminance));
    } else {
        dc.Draw3dRect(client, Colour(Scheme::kShadow), Colour(Scheme::kHighlight));
    }
}

void CCoolComboBox::DrawContent(CCoolDC& dc, const CRect& textArea)
{
    // Owner-drawn controls draw even when they have no items. Text is drawn only when the list has
    // items.
    if (IsOwnerDrawn(m_hWnd)) {
        DrawOwnerItem(dc, textArea);
    } else if (GetCount() > 0) {
        DrawSelectionText(dc, textArea);
    }
}

// The closed face of an owner-drawn combo box is drawn by the combo box's own
// item drawing, as the selected item in the edit position.
void CCoolComboBox::DrawOwnerItem(CCoolDC& dc, const CRect& textArea)
{
    // itemID and GetItemData get GetCurSel's result as it is, CB_ERR included when nothing is
    // selected.
    const int selection = GetCurSel();
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID());
    item.itemID = static_cast<UINT>(selection);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = kOwnerDrawState;
    item.hwndItem = m_hWnd;
    item.hDC = dc;
    item.rcItem = textArea;
    item.itemData = static_cast<ULONG_PTR>(GetItemData(selection));
    DrawItem(&item);
}

void CCoolComboBox::DrawSelectionText(CCoolDC& dc, const CRect& textArea) const
{
    // Window text longer than 255 characters is cut to fit the buffer.
    char text[256] = {};
    const int length = GetWindowText(text, sizeof text);
    // Item texts are shown as they are, like the standard control: no '&' prefixes.
    const UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
    dc.SetBkMode(TRANSPARENT);
    // Raised text draws a highlight copy one pixel up-left and a shadow copy one pixel down-right,
    // then the text itself over both. Luminance style never uses it.
    if (!IsLuminanceStyle() && m_scheme.Has(Scheme::kRaisedText)) {
        CRect raised = textArea;
        raised.OffsetRect(-1, -1);
        dc.SetTextColor(Colour(Scheme::kHighlight));
        dc.DrawText(text, length, raised, format);
        raised.OffsetRect(2, 2);
        dc.SetTextColor(Colour(Scheme::kShadow));
        dc.DrawText(text, length, raised, format);
    }
    CRect place = textArea;
    dc.SetTextColor(TextColour());
    dc.DrawText(text, length, place, format);
}

COLORREF CCoolComboBox::TextColour() const
{
    const bool enabled = IsWindowEnabled(m_hWnd) != FALSE;
    // Luminance style uses bright luminance when enabled and luminance when disabled. Other styles
    // use dim text when disabled, light text while hovered, and plain text otherwise.
    if (IsLuminanceStyle()) {
        return Colour(enabled ? Scheme::kBrightLuminance : Scheme::kLuminance);
    }
    if (!enabled) {
        return Colour(Scheme::kDimText);
    }
    return Colour(m_hover.IsHovering() ? Scheme::kLightText : Scheme::kText);
}
