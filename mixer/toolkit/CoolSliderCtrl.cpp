/*
 * A trackbar that draws itself into a cached off-screen bitmap and copies it to the window in one
 * blit. The layers are the parent's background, the tick rows, one of three prebuilt channel faces
 * (normal, hot, focused), a gradient selection and a framed thumb. A bit set of pending parts
 * decides what each paint redraws. Style, position, range, selection, focus and hover changes mark
 * parts, while scheme, size and depth changes free every cached bitmap so the next paint rebuilds
 * it. Hover is tracked by capturing the mouse, and an optional reset moves the slider to a default
 * position on a quick second press, timed by system time or by a clock set with SetClock.
 */
#include "mixer/toolkit/CoolSliderCtrl.h"

#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolNonClientBorder.h"
#include "mixer/toolkit/CoolPaintDC.h"
#include "mixer/toolkit/CoolParentBackground.h"
#include "mixer/toolkit/CoolSliderTicks.h"

#include "platform/mfc/Pen.h"

#include <algorithm>
#include <utility>

IMPLEMENT_DYNAMIC(CCoolSliderCtrl, CSliderCtrl)

BEGIN_MESSAGE_MAP(CCoolSliderCtrl, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_NCPAINT()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
END_MESSAGE_MAP()

namespace {

using Scheme = CCoolColorScheme;

// Indexes m_channelFaces; the order matches kColours in CreateChannelFaces.
enum ChannelFace { kNormalFace, kHotFace, kFocusedFace };

ULONGLONG SystemMilliseconds()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 10,000 ticks make a millisecond, so 25,000,000 ticks give 2,500.
    return ticks / 10000; // 100 ns units
}

// Shared by every slider; null means system time.
CCoolSliderCtrl::Clock g_clock = nullptr;

ULONGLONG Now() { return g_clock != nullptr ? g_clock() : SystemMilliseconds(); }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A cached drawing selected into a memory context while it is drawn into; afterwards
// it keeps its pixels where the system wants the handle back.
class DrawingInto {
public:
    // When the memory context cannot be made, m_old stays null and Ok reports false.
    DrawingInto(HDC compatible, CCoolBitmap& bitmap) : m_bitmap(bitmap)
    {
        const CDC target(compatible);
        if (m_dc.CreateCompatibleDC(&target)) {
            m_old = m_dc.SelectObject(bitmap.Handle());
        }
    }
    ~DrawingInto()
    {
        // The bitmap is deselected before the context is destroyed, and Release runs even when the
        // context could not be made.
        if (m_old != nullptr) {
            m_dc.SelectObject(m_old);
        }
        m_bitmap.Release(true);
    }
    DrawingInto(const DrawingInto&) = delete;
    DrawingInto& operator=(const DrawingInto&) = delete;

    bool Ok() const { return m_old != nullptr; }
    CCoolDC& Dc() { return m_dc; }

private:
    CCoolBitmap& m_bitmap;
    CCoolDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// Each 8-bit channel goes to the high byte of the 16-bit value GradientFill expects: 255 becomes
// 65280.
TRIVERTEX Vertex(int x, int y, COLORREF colour)
{
    TRIVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.Red = static_cast<COLOR16>(GetRValue(colour) << 8);
    vertex.Green = static_cast<COLOR16>(GetGValue(colour) << 8);
    vertex.Blue = static_cast<COLOR16>(GetBValue(colour) << 8);
    return vertex;
}

} // namespace

void CCoolSliderCtrl::SetClock(Clock clock) { g_clock = clock; }

CCoolSliderCtrl::CCoolSliderCtrl()
{
    // No background of its own: the parent's shows through.
    m_scheme.SetOpacity(0);
}

// The channel is marked too, since the selection is drawn over a freshly drawn channel face.
void CCoolSliderCtrl::SetSelectionOpacity(BYTE opacity)
{
    m_selectionOpacity = opacity;
    Mark(kPartChannel | kPartSelection);
}

void CCoolSliderCtrl::OnSchemeChanged()
{
    // Each cached bitmap is freed; the next paint recreates them at the current size, with all
    // parts marked.
    m_buffer.Free();
    for (CCoolBitmap& face : m_channelFaces) {
        face.Free();
    }
    m_selectionFace.Free();
    Mark(kAllParts);
}

DWORD CCoolSliderCtrl::Style() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }

bool CCoolSliderCtrl::IsVertical() const { return (Style() & TBS_VERT) != 0; }

void CCoolSliderCtrl::RepaintChannel()
{
    Mark(kPartChannel);
    // No erase, since the paint covers the client area.
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CCoolSliderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &result)) {
        // Other scheme messages are answered without marking anything.
        if (message == WM_COOL_SETCOLOR) {
            Mark(kAllParts); // the container that sent it repaints us
        }
        return result;
    }
    return CSliderCtrl::WindowProc(message, wParam, lParam);
}

// ---- painting -------------------------------------------------------------------

void CCoolSliderCtrl::OnPaint()
{
    // A style change frees the caches here, before the buffer check below recreates them and marks
    // all parts.
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    NoteStyleChange();
    CCoolPaintDC paint(this);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // A client area of zero size draws nothing.
    if (Width(client) <= 0 || Height(client) <= 0) {
        return;
    }
    if (m_buffer.IsEmpty()) {
        if (!m_buffer.CreateCompatible(paint, Width(client), Height(client))) {
            return;
        }
        Mark(kAllParts);
    }
    // Position and range are compared before drawing, so their marks count in this paint.
    NotePositionAndRange();
    DrawingInto buffer(paint, m_buffer);
    if (!buffer.Ok()) {
        return;
    }
    const DWORD style = Style();
    // The background goes into the buffer first; every later layer draws over it.
    CopyParentBackground(buffer.Dc(), client);
    Layout layout = MeasureLayout(client);
    if (style & TBS_ENABLESELRANGE) {
        // The selection is compared only when the style enables it.
        NoteSelectionChange();
    }
    if ((style & TBS_NOTICKS) == 0 && IsMarked(kPartTicks)) {
        // The bit is cleared before drawing, so one mark draws the ticks once.
        m_pending &= ~kPartTicks;
        DrawTicks(buffer.Dc(), layout);
    }
    if (Width(layout.channel) > 0 && Height(layout.channel) > 0) {
        // Faces are built at the channel's size; CreateChannelFaces marks the channel when one is
        // new.
        CreateChannelFaces(paint, layout.channel);
        DrawChannel(buffer.Dc(), layout.channel);
        // The selection sits inside the channel's one-pixel frame.
        InflateRect(&layout.channel, -1, -1);
        if (style & TBS_ENABLESELRANGE) {
            DrawSelection(paint, buffer.Dc(), layout.channel);
        }
    }
    if ((style & TBS_NOTHUMB) == 0) {
        DrawThumb(buffer.Dc(), layout.thumb);
    }
    // The whole buffer goes to the window, because unmarked parts keep the pixels of earlier
    // paints.
    paint.BitBlt(0, 0, Width(client), Height(client), &buffer.Dc(), 0, 0, SRCCOPY);
    // Every pending mark is cleared after the blit.
    m_pending = 0;
}

void CCoolSliderCtrl::NoteStyleChange()
{
    const DWORD style = Style();
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE));
    // Any change of style or extended style frees the caches, since the parts' look depends on
    // them.
    if (style != m_style || exStyle != m_exStyle) {
        OnSchemeChanged();
        m_style = style;
        m_exStyle = exStyle;
    }
}

void CCoolSliderCtrl::NotePositionAndRange()
{
    const int position = GetPos();
    if (position != m_position) {
        // A moved thumb uncovers background, and the tick lines are computed with the position, so
        // both are marked.
        Mark(kPartBackground | kPartTicks);
        m_position = position;
    }
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    if (minimum != m_rangeMin || maximum != m_rangeMax) {
        Mark(kAllParts);
        m_rangeMin = minimum;
        m_rangeMax = maximum;
    }
}

void CCoolSliderCtrl::CopyParentBackground(const CCoolDC& buffer, const RECT& client)
{
    // Copied when blending is on or the background is marked; an opacity of 255 never copies.
    const bool wanted = m_scheme.Has(Scheme::kBlend) || IsMarked(kPartBackground);
    if (!wanted || m_scheme.Opacity() == 255) {
        return;
    }
    // Without a picture from the parent the buffer keeps what it shows.
    if (CoolCopyParentBackground(m_hWnd, buffer, Width(client), Height(client))) {
        // The copy covered ticks and channel, so they are drawn again.
        Mark(kPartTicks | kPartChannel);
    }
}

CCoolSliderCtrl::Layout CCoolSliderCtrl::MeasureLayout(const RECT& client) const
{
    Layout layout = {client, {}, {}};
    const bool vertical = IsVertical();
    GetChannelRect(&layout.channel);
    RECT& c = layout.channel;
    if (vertical && Width(c) > Height(c)) {
        // The system's trackbar reports a vertical channel as if it lay horizontally
        // (Wine's does not): turn it upright.
        c = RECT{c.top, c.left, c.bottom, c.right};
    }
    GetThumbRect(&layout.thumb);

    // The thumb where the position puts it along the channel.
    RECT& thumb = layout.thumb;
    const RECT& channel = layout.channel;
    const int thumbLength = vertical ? Height(thumb) : Width(thumb);
    const long long length = (vertical ? Height(channel) : Width(channel)) - thumbLength;
    const long long range = static_cast<long long>(m_rangeMax) - m_rangeMin;
    // A zero length or an empty range leaves the thumb where the trackbar put it.
    if (length != 0 && range != 0) {
        // Computed in 64 bits. Channel left 10, width 110, thumb width 10, range 0..50, position
        // 25: length 100, lead 10 + 25 * 100 / 50 = 60.
        const int lead = (vertical ? channel.top : channel.left) +
                         static_cast<int>((m_position - m_rangeMin) * length / range);
        if (vertical) {
            OffsetRect(&thumb, 0, lead - thumb.top);
        } else {
            OffsetRect(&thumb, lead - thumb.left, 0);
        }
    }
    return layout;
}

void CCoolSliderCtrl::NoteSelectionChange()
{
    int start = 0;
    int end = 0;
    PaintedSelection(start, end);
    if (start != m_selectionStart || end != m_selectionEnd) {
        Mark(kPartChannel | kPartSelection);
        m_selectionStart = start;
        m_selectionEnd = end;
    }
}

void CCoolSliderCtrl::DrawTicks(CCoolDC& buffer, const Layout& layout)
{
    const int count = static_cast<int>(GetNumTics());
    // A slider with no ticks draws none.
    if (count < 1) {
        return;
    }
    const bool vertical = IsVertical();
    RECT rows[2] = {};
    // Up to two rows, filled by CoolTickRows from the style and the layout.
    const int rowCount = CoolTickRows(Style(), layout.client, layout.channel, layout.thumb, rows);
    const CoolTickScale scale = {m_rangeMin, m_rangeMax, m_position};
    // GetTicArray holds only the interior ticks, count minus the first and last, and is read only
    // when there are any.
    const DWORD* interior = count > 2 ? GetTicArray() : nullptr;
    const int interiorCount = interior != nullptr ? count - 2 : 0;

    CPen text(PS_SOLID, 1, m_scheme.Color(Scheme::kText));
    CPen dim(PS_SOLID, 1, m_scheme.Color(Scheme::kDimText));
    // The context's earlier pen is kept to restore after the loop.
    CPen* const old = buffer.SelectObject(&text);
    for (int r = 0; r < rowCount; ++r) {
        const RECT& row = rows[r];
        const int rowLength = vertical ? Height(row) : Width(row);
        for (const CoolTickLine& line :
             CoolTickLines(vertical, rowLength, interior, interiorCount, scale)) {
            // Each line picks the full or dim pen by its colour index.
            buffer.SelectObject(line.colour == Scheme::kText ? &text : &dim);
            if (vertical) {
                buffer.MoveTo(row.left, row.top + line.offset);
                buffer.LineTo(row.right, row.top + line.offset);
            } else {
                buffer.MoveTo(row.left + line.offset, row.top);
                buffer.LineTo(row.left + line.offset, row.bottom);
            }
        }
    }
    buffer.SelectObject(old);
}

void CCoolSliderCtrl::CreateChannelFaces(HDC compatible, const RECT& channel)
{
    static constexpr std::pair<int, int> kColours[] = {
        {Scheme::kDarkLuminance, Scheme::kLuminance},  // normal
        {Scheme::kLuminance, Scheme::kLightLuminance}, // hot
        {Scheme::kLuminance, Scheme::kBrightLuminance}, // focused
    };
    for (int i = 0; i < 3; ++i) {
        // Only freed faces are rebuilt; OnSchemeChanged frees them.
        if (m_channelFaces[i].IsEmpty()) {
            FillChannelFace(m_channelFaces[i], compatible, channel, kColours[i].first,
                            kColours[i].second);
            Mark(kPartChannel);
        }
    }
}

void CCoolSliderCtrl::FillChannelFace(CCoolBitmap& face, HDC compatible, const RECT& channel,
                                      int outer, int light)
{
    if (!face.CreateCompatible(compatible, Width(channel), Height(channel))) {
        return;
    }
    DrawingInto into(compatible, face);
    if (!into.Ok()) {
        return;
    }
    CCoolDC& dc = into.Dc();
    const RECT area = {0, 0, Width(channel), Height(channel)};
    // Flat schemes fill with the light colour alone; others get a corner gradient from outer to
    // light around the centre.
    if (m_scheme.Has(Scheme::kFlat)) {
        dc.FillSolidRect(&area, m_scheme.Color(light));
    } else {
        POINT centre = {area.right / 2, area.bottom / 2};
        dc.FillGradient(area, m_scheme.Color(outer), m_scheme.Color(light), &centre,
                        CCoolDC::kCornerGradient);
    }
    // The border goes on after the fill so the fill cannot cover it.
    dc.Draw3dRect(&area, m_scheme.Color(Scheme::kShadow), m_scheme.Color(Scheme::kHighlight));
}

void CCoolSliderCtrl::DrawChannel(HDC buffer, const RECT& channel)
{
    if (!IsMarked(kPartChannel)) {
        return;
    }
    // Focus wins over hover.
    const ChannelFace face = m_focused ? kFocusedFace : m_hot ? kHotFace : kNormalFace;
    m_channelFaces[face].Draw(buffer, channel.left, channel.top);
    // The face just covered the old selection, so the selection is marked for drawing.
    m_pending = (m_pending & ~kPartChannel) | kPartSelection;
}

void CCoolSliderCtrl::DrawSelection(HDC compatible, const CCoolDC& buffer, const RECT& channel)
{
    RECT inner = channel;
    // Inset again from the already inset channel, so two pixels in from the channel's outer edge.
    InflateRect(&inner, -1, -1);
    if (Width(inner) <= 0 || Height(inner) <= 0) {
        return;
    }
    if (m_selectionFace.IsEmpty()) {
        if (!m_selectionFace.CreateCompatible(compatible, Width(inner), Height(inner))) {
            return;
        }
        // A new face must be filled before use.
        Mark(kPartSelectionFace);
    }
    if (IsMarked(kPartSelectionFace)) {
        FillSelectionFace(compatible);
        m_pending &= ~kPartSelectionFace;
    }
    // The face is ready; drawing waits for a selection mark.
    if (!IsMarked(kPartSelection)) {
        return;
    }
    m_pending &= ~kPartSelection;
    const long long range = static_cast<long long>(m_rangeMax) - m_rangeMin;
    if (range == 0) {
        return; // an empty range selects nothing
    }
    const bool vertical = IsVertical();
    const int start = vertical ? inner.top : inner.left;
    const int end = vertical ? inner.bottom : inner.right;
    // Pixels per range unit. Inner 0..100, range 0..200, selection 40..120: g is 0.5, from 20, to
    // 60.
    const double g = static_cast<double>(end - start) / static_cast<double>(range);
    // Both ends are clamped to the inner channel.
    const int from = std::max(start, start + static_cast<int>(g * (m_selectionStart - m_rangeMin)));
    const int to = std::min(end, static_cast<int>(g * (m_selectionEnd - m_rangeMin) + start));
    if (to <= from) {
        return;
    }
    // The face is as long as the inner channel, so the same offset picks the slice of the gradient
    // at that place.
    const int offset = from - start;
    const int x = vertical ? inner.left : from;
    const int y = vertical ? from : inner.top;
    const int w = vertical ? Width(inner) : to - from;
    const int h = vertical ? to - from : Height(inner);
    const int sourceX = vertical ? 0 : offset;
    const int sourceY = vertical ? offset : 0;
    // Partial opacity only when blending; otherwise an opaque copy.
    if (m_scheme.Has(Scheme::kBlend) && m_selectionOpacity != 255) {
        m_selectionFace.DrawBlended(buffer, m_selectionOpacity, x, y, w, h, sourceX, sourceY, w, h);
    } else {
        m_selectionFace.Draw(buffer, x, y, w, h, sourceX, sourceY, w, h);
    }
}

void CCoolSliderCtrl::FillSelectionFace(HDC compatible)
{
    DrawingInto into(compatible, m_selectionFace);
    if (!into.Ok()) {
        return;
    }
    const int w = m_selectionFace.Width();
    const int h = m_selectionFace.Height();
    const COLORREF low = m_scheme.Color(Scheme::kSelectionLow);
    const COLORREF high = m_scheme.Color(Scheme::kSelectionHigh);
    // Low at the minimum end: the left of a horizontal slider, the bottom of a vertical one.
    const bool vertical = IsVertical();
    // Horizontal runs low at left to high at right; vertical puts high at top so low lands at the
    // bottom.
    TRIVERTEX vertices[2] = {Vertex(0, 0, vertical ? high : low), Vertex(w, h, vertical ? low : high)};
    GRADIENT_RECT mesh = {0, 1};
    into.Dc().GradientFill(vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

void CCoolSliderCtrl::DrawThumb(CCoolDC& buffer, RECT thumb) const
{
    // Each frame draws, then shrinks the rectangle by one pixel, so the frames nest.
    auto frame = [&](int topLeft, int bottomRight) {
        buffer.Draw3dRect(&thumb, m_scheme.Color(topLeft), m_scheme.Color(bottomRight));
        InflateRect(&thumb, -1, -1);
    };
    const bool disabled = (Style() & WS_DISABLED) != 0;
    frame(Scheme::kHighlight, Scheme::kShadow);
    frame(disabled ? Scheme::kLuminance : Scheme::kBrightLuminance,
          disabled ? Scheme::kDarkLuminance : Scheme::kLuminance);
    frame(Scheme::kHighlight, Scheme::kShadow);
    if (Style() & TBS_ENABLESELRANGE) {
        frame(Scheme::kShadow, Scheme::kHighlight); // open: the selection shows through
    } else if (thumb.right > thumb.left && thumb.bottom > thumb.top) {
        // A rectangle shrunk to nothing is not filled.
        buffer.FillSolidRect(&thumb, m_scheme.Color(Scheme::kFace));
    }
}

// ---- messages -------------------------------------------------------------------

BOOL CCoolSliderCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers the client area
}

void CCoolSliderCtrl::OnNcPaint()
{
    // When CoolPaintNonClientBorder returns false, the trackbar's own non-client painting runs.
    if (!CoolPaintNonClientBorder(*this, m_scheme)) {
        Default();
    }
}

void CCoolSliderCtrl::OnSize(UINT, int, int)
{
    // Caches sized for the old client area are freed before the trackbar handles the size.
    OnSchemeChanged();
    Default();
}

void CCoolSliderCtrl::OnSetFocus(CWnd*)
{
    Mark(kPartChannel);
    m_focused = true;
    m_hot = false;
    // Default runs before the repaint, so the trackbar's own focus handling is done first.
    Default();
    RepaintChannel();
}

void CCoolSliderCtrl::OnKillFocus(CWnd*)
{
    Mark(kPartChannel);
    m_hot = false;
    m_focused = false;
    Default();
    // Capture taken for hover tracking is given back, so the slider does not keep the mouse after
    // losing focus.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    RepaintChannel();
}

LRESULT CCoolSliderCtrl::OnDisplayChange(WPARAM wParam, LPARAM)
{
    // WM_DISPLAYCHANGE's wParam is the new bits per pixel; an empty buffer is built fresh anyway.
    if (!m_buffer.IsEmpty() && m_buffer.BitsPerPixel() != static_cast<int>(wParam)) {
        OnSchemeChanged();
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return Default();
}

void CCoolSliderCtrl::OnLButtonDown(UINT, CPoint)
{
    if (!m_resetOnDoubleClick) {
        Default();
        return;
    }
    const ULONGLONG now = Now();
    // A clock set back makes the difference huge: no double click.
    const bool quick = m_pressed && now - m_lastPressMs < GetDoubleClickTime();
    m_pressed = true;
    m_lastPressMs = now;
    // A slow press goes to the trackbar and may become the first of a pair.
    if (!quick) {
        Default();
        return;
    }
    // A quick press skips the trackbar: the slider jumps to m_defaultPosition and the parent gets
    // the scroll message for its orientation. m_pressed stays set, so a third quick press resets
    // again.
    SetPos(m_defaultPosition);
    ::SendMessage(::GetParent(m_hWnd), IsVertical() ? WM_VSCROLL : WM_HSCROLL,
                  static_cast<WPARAM>(m_defaultPosition), reinterpret_cast<LPARAM>(m_hWnd));
}

void CCoolSliderCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    // Default first, so the trackbar handles drags; hover is left alone while any button is held.
    Default();
    if (nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) {
        return; // dragging belongs to the trackbar
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const bool inside = PtInRect(&client, point) != FALSE;
    if (inside && !m_hot) {
        // The capture shows us the move that leaves the slider.
        if (::GetCapture() != m_hWnd) {
            ::SetCapture(m_hWnd);
        }
        m_hot = true;
        RepaintChannel();
    } else if (!inside && m_hot) {
        // Leaving releases the capture, so other windows get the mouse again.
        if (::GetCapture() == m_hWnd) {
            ::ReleaseCapture();
        }
        m_hot = false;
        RepaintChannel();
    }
}
