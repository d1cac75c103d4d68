/*
 * Draws a tab control in the colour scheme by rendering the frame and every tab into a memory DC
 * kept between paints, then copying it to the window in one BitBlt. EnsureBuffer builds the buffer
 * lazily at the client size and fills its background once. DropBuffer throws it away whenever the
 * scheme, size, position or display depth changes, so the next paint rebuilds it. The reflected
 * TCN_SELCHANGING vetoes a selection change unless a key is being handled or the pointer is on a
 * tab. Under a property sheet parent, the active page must also accept PSN_KILLACTIVE.
 */
#include "mixer/toolkit/CoolTabCtrl.h"

#include "mixer/toolkit/CoolDC.h"
#include "mixer/toolkit/CoolMessages.h"

#include "platform/mfc/PaintDC.h"
#include "platform/mfc/PropertySheet.h"

IMPLEMENT_DYNAMIC(CCoolTabCtrl, CTabCtrl)

BEGIN_MESSAGE_MAP(CCoolTabCtrl, CTabCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
END_MESSAGE_MAP()

namespace {

// With this style the tabs are drawn as buttons, with no frame around the client area.
constexpr DWORD kButtonsStyle = TCS_BUTTONS; // 0x100
// GetItem cuts captions at this length; TabText holds one more char for the terminator.
constexpr int kMaxTabText = 64;

} // namespace

CCoolTabCtrl::~CCoolTabCtrl()
{
    // Drops the buffer so the old bitmap goes back into the DC before either is deleted.
    DropBuffer();
}

void CCoolTabCtrl::OnSchemeChanged()
{
    // The background is filled only when the buffer is made, so any scheme change must force a new
    // buffer.
    DropBuffer();
}

// Puts the old bitmap back before deleting the DC, and deletes the bitmap only afterwards, because
// GDI will not delete a bitmap still selected into a DC. It also clears the half-made state
// EnsureBuffer leaves on failure, where the DC may exist without a bitmap.
void CCoolTabCtrl::DropBuffer()
{
    if (m_buffer.GetSafeHdc() != nullptr) {
        m_buffer.SelectObject(m_bufferOldBitmap);
        m_buffer.DeleteDC();
    }
    // Cleared so a later call never selects a stale handle back.
    m_bufferOldBitmap = nullptr;
    m_bufferBitmap.DeleteObject();
}

LRESULT CCoolTabCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // When the helper reports it answered a scheme message, its result is returned and the
    // standard tab procedure never sees that message.
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &result)) {
        return result;
    }
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

// An existing buffer is reused whatever the client size is now; resizing is handled by OnSize
// dropping it. The bitmap is client.right by client.bottom because a client rectangle starts at
// 0,0. On failure nothing is kept and OnPaint draws nothing.
bool CCoolTabCtrl::EnsureBuffer(CDC& window, const RECT& client)
{
    if (m_buffer.GetSafeHdc() != nullptr) {
        return true;
    }
    if (!m_buffer.CreateCompatibleDC(&window) ||
        !m_bufferBitmap.CreateCompatibleBitmap(&window, client.right, client.bottom)) {
        DropBuffer();
        return false;
    }
    m_bufferOldBitmap = m_buffer.SelectObject(static_cast<HGDIOBJ>(m_bufferBitmap));
    // Filled only here: later paints draw over it, so pixels no tab covers keep this fill.
    FillLikeBackground(client);
    return true;
}

void CCoolTabCtrl::FillLikeBackground(const RECT& rect)
{
    // A flat scheme gets a solid face fill. Otherwise a radial gradient between shadow and
    // highlight is centred on the scheme's light point.
    if (m_scheme.Has(CCoolColorScheme::kFlat)) {
        m_buffer.FillSolidRect(&rect, m_scheme.Color(CCoolColorScheme::kFace));
        return;
    }
    CCoolDC gradient;
    gradient.Attach(m_buffer.GetSafeHdc());
    POINT light = m_scheme.LightPoint(); // clamped copy; the scheme keeps its own
    gradient.FillGradient(rect, m_scheme.Color(CCoolColorScheme::kShadow),
                          m_scheme.Color(CCoolColorScheme::kHighlight), &light,
                          CCoolDC::kRadialGradient);
    // Hands the HDC back before the wrapper goes out of scope; m_buffer still owns it.
    gradient.Detach();
}

void CCoolTabCtrl::OnPaint()
{
    // Made first, so the update region is validated even on the early return.
    CPaintDC window(this);
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // An empty client never gets a zero-sized buffer.
    if (client.right <= 0 || client.bottom <= 0 || !EnsureBuffer(window, client)) {
        return;
    }
    // Tab text uses the stock variable font; the old font is put back before the blit.
    const HGDIOBJ oldFont = m_buffer.SelectObject(::GetStockObject(ANSI_VAR_FONT));
    const bool buttons = (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & kButtonsStyle) != 0;
    if (!buttons) {
        m_buffer.Draw3dRect(&client, m_scheme.Color(CCoolColorScheme::kHighlight),
                            m_scheme.Color(CCoolColorScheme::kShadow));
    }
    const int current = GetCurSel();
    RECT item = {};
    // GetItemRect fails past the last tab, which ends the loop. With three tabs, indices 0 to 2
    // are drawn and index 3 stops it. A tab whose text cannot be read is skipped.
    for (int index = 0; GetItemRect(index, &item); ++index) {
        TabText text;
        if (!ReadTabText(index, &text)) {
            continue;
        }
        if (buttons) {
            DrawButtonTab(item, text.text, index == current, client);
        } else {
            DrawNormalTab(item, text.text, index == current, client);
        }
    }
    m_buffer.SelectObject(oldFont);
    window.BitBlt(0, 0, client.right, client.bottom, &m_buffer, 0, 0, SRCCOPY);
}

bool CCoolTabCtrl::ReadTabText(int index, TabText* out) const
{
    TCITEM item = {};
    item.mask = TCIF_TEXT;
    item.pszText = out->text;
    item.cchTextMax = kMaxTabText + 1;
    // Emptied first so a failing GetItem leaves an empty caption.
    out->text[0] = '\0';
    return GetItem(index, &item) != FALSE;
}

void CCoolTabCtrl::DrawButtonTab(const RECT& item, const char* text, bool current,
                                 const RECT& client)
{
    const COLORREF highlight = m_scheme.Color(CCoolColorScheme::kHighlight);
    const COLORREF shadow = m_scheme.Color(CCoolColorScheme::kShadow);
    // The selected button is sunk (shadow at top-left) and the others are raised. The selected one
    // also frames the display area, from one row below the button down to the client bottom, inset
    // by one pixel.
    FillLikeBackground(item);
    if (current) {
        m_buffer.Draw3dRect(&item, shadow, highlight);
        RECT display = {client.left + 1, item.bottom + 1, client.right - 1, client.bottom - 1};
        m_buffer.Draw3dRect(&display, shadow, highlight);
    } else {
        m_buffer.Draw3dRect(&item, highlight, shadow);
    }
    // Raised text draws the caption one pixel up-left in shadow and one down-right in highlight,
    // then the real caption on top.
    if (m_scheme.Has(CCoolColorScheme::kRaisedText)) {
        RECT up = item;
        ::OffsetRect(&up, -1, -1);
        DrawTabText(up, text, shadow);
        RECT down = item;
        ::OffsetRect(&down, 1, 1);
        DrawTabText(down, text, highlight);
    }
    DrawTabText(item, text,
                m_scheme.Color(current ? CCoolColorScheme::kText : CCoolColorScheme::kDimText));
}

void CCoolTabCtrl::DrawNormalTab(const RECT& item, const char* text, bool current,
                                 const RECT& client)
{
    const COLORREF highlight = m_scheme.Color(CCoolColorScheme::kHighlight);
    const COLORREF shadow = m_scheme.Color(CCoolColorScheme::kShadow);
    const COLORREF dark = m_scheme.Color(CCoolColorScheme::kDarkLuminance);
    RECT inner = item;
    ::InflateRect(&inner, -1, -1);
    // The selected tab gets a flat luminance fill or a radial gradient centred on the tab's
    // middle. For item {10,2,70,22} that centre is (40,12). It has a double sunken border, and its
    // display frame starts below the inner border. Other tabs are filled dark, with a raised outer
    // and a sunken inner border.
    if (current) {
        if (m_scheme.Has(CCoolColorScheme::kFlat)) {
            m_buffer.FillSolidRect(&item, m_scheme.Color(CCoolColorScheme::kLuminance));
        } else {
            CCoolDC gradient;
            gradient.Attach(m_buffer.GetSafeHdc());
            POINT centre = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
            gradient.FillGradient(item, dark, m_scheme.Color(CCoolColorScheme::kLuminance),
                                  &centre, CCoolDC::kRadialGradient);
            gradient.Detach();
        }
        m_buffer.Draw3dRect(&item, shadow, highlight);
        m_buffer.Draw3dRect(&inner, shadow, highlight);
        RECT display = {client.left + 1, inner.bottom + 1, client.right - 1, client.bottom - 1};
        m_buffer.Draw3dRect(&display, shadow, highlight);
    } else {
        m_buffer.FillSolidRect(&item, dark);
        m_buffer.Draw3dRect(&item, highlight, shadow);
        m_buffer.Draw3dRect(&inner, shadow, highlight);
    }
    DrawTabText(item, text,
                m_scheme.Color(current ? CCoolColorScheme::kBrightLuminance
                                       : CCoolColorScheme::kLuminance));
}

void CCoolTabCtrl::DrawTabText(const RECT& item, const char* text, COLORREF colour)
{
    // Copied because DrawText takes a writable rectangle. Transparent mode lets the fill or
    // gradient show between glyphs. DT_VCENTER works only together with DT_SINGLELINE.
    RECT place = item;
    m_buffer.SetBkMode(TRANSPARENT);
    m_buffer.SetTextColor(colour);
    m_buffer.DrawText(text, -1, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL CCoolTabCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers every pixel
}

void CCoolTabCtrl::OnSize(UINT nType, int cx, int cy)
{
    // The buffer has the old size, so it is dropped; the next paint makes one at the new size.
    OnSchemeChanged();
    CTabCtrl::OnSize(nType, cx, cy);
}

void CCoolTabCtrl::OnMove(int x, int y)
{
    OnSchemeChanged(); // the light point's gradient depends on the place
    CTabCtrl::OnMove(x, y);
}

void CCoolTabCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Raised while the standard key handling runs, because the TCN_SELCHANGING it sends arrives
    // during that call and must pass without a pointer hit.
    m_inKeyHandling = true;
    CTabCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
    m_inKeyHandling = false;
}

LRESULT CCoolTabCtrl::OnDisplayChange(WPARAM wParam, LPARAM)
{
    // WM_DISPLAYCHANGE carries the new bits per pixel in wParam. A 32 bpp buffer after a switch to
    // 16 bpp is rebuilt and repainted. A buffer of the same depth is kept.
    BITMAP description = {};
    if (m_bufferBitmap.GetSafeHandle() != nullptr && m_bufferBitmap.GetBitmap(&description) != 0 &&
        description.bmBitsPixel != static_cast<int>(wParam)) {
        OnSchemeChanged();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return Default();
}

// A TRUE result cancels the change.
void CCoolTabCtrl::OnSelChanging(NMHDR*, LRESULT* pResult)
{
    *pResult = MayChangeTab() ? FALSE : TRUE;
}

bool CCoolTabCtrl::MayChangeTab() const
{
    // First, where the change came from (a key, or a click on a tab); second, for a sheet parent
    // only, the active page's consent.
    if (!m_inKeyHandling && !PointerHitsATab()) {
        return false;
    }
    CWnd* const parent = GetParent();
    if (parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CPropertySheet))) {
        return true;
    }
    return ActivePageLetsGo(*static_cast<CPropertySheet*>(parent));
}

bool CCoolTabCtrl::PointerHitsATab() const
{
    // Where the pointer was when the message that led here was posted.
    const DWORD position = ::GetMessagePos();
    TCHITTESTINFO hit = {};
    // GetMessagePos packs screen coordinates. The short casts keep negative values for monitors
    // left of or above the primary, so 0xFFF60020 gives x 32 and y -10.
    hit.pt = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ::ScreenToClient(m_hWnd, &hit.pt);
    return HitTest(&hit) >= 0 && (hit.flags & TCHT_ONITEM) != 0;
}

bool CCoolTabCtrl::ActivePageLetsGo(CPropertySheet& sheet)
{
    CPropertyPage* const page = sheet.GetActivePage();
    // With no page window, the sheet is set back to its active index and the change is refused.
    if (page == nullptr || page->GetSafeHwnd() == nullptr) {
        sheet.SetActivePage(sheet.GetActiveIndex());
        return false;
    }
    NMHDR header = {};
    header.hwndFrom = sheet.GetSafeHwnd();
    header.idFrom = static_cast<UINT_PTR>(sheet.GetDlgCtrlID());
    header.code = PSN_KILLACTIVE;
    // Sends the page the PSN_KILLACTIVE notice the sheet would send; a zero reply is taken as
    // consent to leave.
    return page->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) == 0;
}
