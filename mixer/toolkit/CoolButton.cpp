// CCoolButton: its window messages, the paint, the state images and the hover.
// The face drawings are in CoolButtonDraw.cpp.
#include "mixer/toolkit/CoolButton.h"

#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPaintDC.h"
#include "mixer/toolkit/CoolParentBackground.h"
#include "mixer/toolkit/CoolWithoutPainting.h"

#include "platform/mfc/Bitmap.h"

namespace {

// The BN_ codes a BS_NOTIFY button sends for the left mouse button.
constexpr UINT kNotifyButtonDown = 0x201;
constexpr UINT kNotifyButtonUp = 0x202;

// Selects the button-type field of the window style.
constexpr UINT kTypeMask = 0x0F;

// Types 0 to BS_GROUPBOX, plus auto radio buttons; user, push-box and owner-drawn types fall
// outside and get only the background.
bool IsTypeWeDraw(UINT type)
{
    return type <= BS_GROUPBOX || type == BS_AUTORADIOBUTTON;
}

} // namespace

IMPLEMENT_DYNAMIC(CCoolButton, CButton)

BEGIN_MESSAGE_MAP(CCoolButton, CButton)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_SIZE()
    ON_WM_ENABLE()
    ON_WM_CONTEXTMENU()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_SETTEXT, OnStateChange)
    ON_MESSAGE(BM_SETCHECK, OnStateChange)
    ON_MESSAGE(BM_SETSTATE, OnStateChange)
    ON_MESSAGE(WM_UPDATEUISTATE, OnStateChange)
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
    ON_MESSAGE(WM_COOL_SETCOLOR, OnCoolSetColor)
    ON_MESSAGE(WM_COOL_GETCOLOR, OnCoolGetColor)
    ON_MESSAGE(WM_COOL_SETLIGHTPOINT, OnCoolSetLightPoint)
    ON_MESSAGE(WM_COOL_SETRENDERMODE, OnCoolSetRenderMode)
    ON_MESSAGE(WM_COOL_GETRENDERMODE, OnCoolGetRenderMode)
    ON_MESSAGE(WM_COOL_GETANCHOR, OnCoolGetAnchor)
END_MESSAGE_MAP()

CCoolButton::CCoolButton() : m_scheme(*this) {}

// Only a window that MFC maps to this very object is destroyed here; a handle that maps to another
// object, or to none, is left alone.
CCoolButton::~CCoolButton()
{
    // Destroyed while this object is whole, so the last messages reach its handlers.
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        DestroyWindow();
    }
}

// Only the bitmaps derived from the scheme and the client size go; the loaded state images in
// m_images stay.
void CCoolButton::OnSchemeChanged()
{
    m_paintBuffer.Free();
    m_downFace.Free();
    m_upFace.Free();
    m_background.Free();
}

// ---- State images ----

void CCoolButton::FreeImages()
{
    for (CCoolBitmap& image : m_images) {
        image.Free();
    }
}

void CCoolButton::ReleaseImages()
{
    for (CCoolBitmap& image : m_images) {
        image.Release(false);
    }
}

// The old images are freed first, so a failed normal load leaves none at all; after that each
// given image is tried even when an earlier one failed, and resizing happens only once the normal
// image loaded.
template <class Load>
BOOL CCoolButton::LoadImages(bool resize, const bool (&given)[kImageCount], Load&& load)
{
    FreeImages();
    if (!load(kNormal, m_images[kNormal])) {
        return FALSE;
    }
    BOOL all = TRUE;
    for (int i = kDown; i < kImageCount; ++i) {
        if (given[i] && !load(i, m_images[i])) {
            all = FALSE;
        }
    }
    if (resize) {
        FitToNormalImage();
    }
    return all;
}

namespace {

// A null name fails before any load; Detach hands the handle to the image so that the CBitmap's
// destructor does not delete it.
BOOL LoadInto(CCoolBitmap& image, LPCSTR resource)
{
    CBitmap loaded;
    return resource != nullptr && loaded.LoadBitmap(resource) &&
           image.Attach(static_cast<HBITMAP>(loaded.Detach()));
}

} // namespace

BOOL CCoolButton::LoadBitmaps(LPCSTR normal, LPCSTR down, LPCSTR focus, LPCSTR disabled,
                              LPCSTR hover, BOOL resize)
{
    const LPCSTR names[kImageCount] = {normal, down, focus, disabled, hover};
    // The normal image counts as given even when null; LoadInto then fails on it, so the whole
    // call returns FALSE.
    const bool given[kImageCount] = {true, down != nullptr, focus != nullptr,
                                     disabled != nullptr, hover != nullptr};
    return LoadImages(resize != FALSE, given,
                      [&](int i, CCoolBitmap& image) { return LoadInto(image, names[i]); });
}

BOOL CCoolButton::LoadBitmaps(UINT normal, UINT down, UINT focus, UINT disabled, UINT hover,
                              BOOL resize)
{
    const UINT ids[kImageCount] = {normal, down, focus, disabled, hover};
    // given[kNormal] is never read by LoadImages; a normal id of 0 makes the lambda fail and the
    // call return FALSE.
    const bool given[kImageCount] = {normal != 0, down != 0, focus != 0, disabled != 0,
                                     hover != 0};
    return LoadImages(resize != FALSE, given, [&](int i, CCoolBitmap& image) {
        return ids[i] != 0 && LoadInto(image, MAKEINTRESOURCEA(ids[i]));
    });
}

// The anchor takes the image's size even when no window exists yet.
void CCoolButton::FitToNormalImage()
{
    const int width = m_images[kNormal].Width();
    const int height = m_images[kNormal].Height();
    if (m_hWnd != nullptr) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_scheme.Anchor().width = width;
    m_scheme.Anchor().height = height;
}

// ---- What drawing reads from the window ----

UINT CCoolButton::Style() const
{
    return static_cast<UINT>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}

RECT CCoolButton::ClientRect() const
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    return client;
}

bool CCoolButton::IsDown() const
{
    // Both sources count: a pressed push button and a checked check box or radio button both draw
    // their down face.
    return (GetState() & BST_PUSHED) != 0 || (GetCheck() & BST_CHECKED) != 0;
}

bool CCoolButton::IsDisabled() const
{
    return (Style() & WS_DISABLED) != 0;
}

bool CCoolButton::IsIndeterminate() const
{
    const UINT type = Style() & kTypeMask;
    // Only the three-state types can report BST_INDETERMINATE, so the check is limited to them.
    return (type == BS_3STATE || type == BS_AUTO3STATE) && GetCheck() == BST_INDETERMINATE;
}

COLORREF CCoolButton::StateTextColour() const
{
    if (IsDisabled()) {
        return Color(CCoolColorScheme::kDimText);
    }
    // Disabled wins over hover and focus; either of those two gives the light text.
    return Color(m_hover || m_focus ? CCoolColorScheme::kLightText : CCoolColorScheme::kText);
}

// ---- Repainting ----

void CCoolButton::Invalidate()
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Does nothing before the window exists.
void CCoolButton::Redraw()
{
    if (m_hWnd == nullptr) {
        return;
    }
    const HWND parent = ::GetParent(m_hWnd);
    // A transparent button shows its parent, so the parent's area under it is invalidated as well;
    // MapWindowPoints turns the screen rectangle's two corners into the parent's client
    // coordinates.
    if ((::GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0 && parent != nullptr) {
        RECT place = {};
        ::GetWindowRect(m_hWnd, &place);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
        ::InvalidateRect(parent, &place, TRUE);
    }
    Invalidate();
}

// ---- The paint ----

void CCoolButton::OnPaint()
{
    m_scheme.Anchor().MeasureOnce(m_hWnd);
    const UINT style = Style();
    const UINT type = style & kTypeMask;
    CCoolPaintDC window(this);
    // No device context means there is nothing to paint into.
    if (window.GetSafeHdc() == nullptr) {
        return;
    }
    if (type == BS_GROUPBOX) {
        // Its inside is not painted, so it draws straight to the window.
        const HGDIOBJ oldFont = SelectOwnFont(window);
        DrawGroupBox(window);
        // A null font means none was selected, so there is nothing to restore.
        if (oldFont != nullptr) {
            window.SelectObject(oldFont);
        }
        return;
    }
    PaintButton(window, type, style);
}

BOOL CCoolButton::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers every pixel
}

void CCoolButton::PaintButton(CCoolDC& window, UINT type, UINT style)
{
    const RECT client = ClientRect();
    // An empty client area would make an empty bitmap, so nothing is painted.
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    // The buffer lives across paints and is made again only after OnSchemeChanged frees it, which
    // sizing, enabling and a colour-depth change all do.
    if (m_paintBuffer.IsEmpty() &&
        !m_paintBuffer.CreateCompatible(window, client.right, client.bottom)) {
        return;
    }
    CCoolDC buffer;
    if (!buffer.CreateCompatibleDC(&window)) {
        return;
    }
    const HGDIOBJ oldBitmap = buffer.SelectObject(static_cast<HGDIOBJ>(m_paintBuffer.Handle()));
    // The background goes in first so that flat, blended or undrawn faces show it underneath.
    if (NeedsBackground(type, style)) {
        CaptureBackground(window);
        DrawBackground(buffer);
    }
    const HGDIOBJ oldFont = SelectOwnFont(buffer);
    DrawByType(buffer, type, style);
    // The whole face is drawn into the buffer, but only the rectangle Windows asked to paint is
    // copied to the screen.
    const RECT& dirty = window.PaintRecord().rcPaint;
    window.BitBlt(dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top,
                  &buffer, dirty.left, dirty.top, SRCCOPY);
    if (oldFont != nullptr) {
        buffer.SelectObject(oldFont);
    }
    // The buffer bitmap is deselected before Release so that it is no longer held by the memory
    // DC.
    buffer.SelectObject(oldBitmap);
    m_paintBuffer.Release(true);
}

bool CCoolButton::NeedsBackground(UINT type, UINT style) const
{
    // Blending is in effect only when kBlend is set and the opacity is below 255; ShowFace uses
    // the same test.
    const bool blends =
        m_scheme.Has(CCoolColorScheme::kBlend) && m_scheme.Opacity() != 255;
    // A kind we do not draw shows what lies under it.
    return (style & (BS_FLAT | BS_BITMAP)) != 0 || blends || !IsTypeWeDraw(type);
}

void CCoolButton::CaptureBackground(CCoolDC& window)
{
    // The capture is made once and kept until OnSchemeChanged frees it.
    if (!m_background.IsEmpty()) {
        return;
    }
    const RECT client = ClientRect();
    if (!m_background.CreateCompatible(window, client.right, client.bottom)) {
        return;
    }
    CCoolDC capture;
    if (capture.CreateCompatibleDC(&window)) {
        const HGDIOBJ old = capture.SelectObject(static_cast<HGDIOBJ>(m_background.Handle()));
        // A parent without a background picture: what the screen shows there now.
        if (!CoolCopyParentBackground(m_hWnd, capture, client.right, client.bottom)) {
            capture.BitBlt(0, 0, client.right, client.bottom, &window, 0, 0, SRCCOPY);
        }
        capture.SelectObject(old);
    }
    m_background.Release(true);
}

BOOL CCoolButton::DrawBackground(CCoolDC& dc)
{
    return m_background.Draw(dc, 0, 0);
}

HGDIOBJ CCoolButton::SelectOwnFont(CCoolDC& dc) const
{
    // A null font (the system font) selects nothing and returns null, so callers skip the restore.
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    return font != nullptr ? dc.SelectObject(font) : nullptr;
}

void CCoolButton::DrawByType(CCoolDC& dc, UINT type, UINT style)
{
    const bool pushLike = (style & BS_PUSHLIKE) != 0;
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        DrawPushButton(dc);
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        pushLike ? DrawPushLike(dc) : DrawCheckBox(dc);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        pushLike ? DrawPushLike(dc) : DrawRadioButton(dc);
        break;
    case BS_GROUPBOX:
        DrawGroupBox(dc);
        break;
    // Only the background, which NeedsBackground always asks for with these types.
    default:
        break; // only the background
    }
}

void CCoolButton::ShowFace(CCoolDC& dc, CCoolBitmap& face, bool mayBlend) const
{
    // With mayBlend false the face is always copied opaque.
    if (mayBlend && m_scheme.Has(CCoolColorScheme::kBlend) && m_scheme.Opacity() != 255) {
        face.DrawBlended(dc, m_scheme.Opacity(), 0, 0);
    } else {
        face.Draw(dc, 0, 0);
    }
}

// ---- Images ----

HBITMAP CCoolButton::StateImage()
{
    // An image set with BM_SETIMAGE wins over the loaded state images; GetObjectType filters out
    // handles that are not bitmaps, such as icons.
    const auto set = reinterpret_cast<HGDIOBJ>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP));
    if (set != nullptr && ::GetObjectType(set) == OBJ_BITMAP) {
        return static_cast<HBITMAP>(set);
    }
    // The first state that applies and has an image wins. Example: a hovered, pressed button with
    // only normal and hover images loaded has no down image; if it has no focus and is enabled, it
    // shows the hover image.
    const struct {
        bool applies;
        Image image;
    } order[] = {{IsDown(), kDown}, {m_focus, kFocus}, {IsDisabled(), kDisabled},
                 {m_hover, kHover}, {true, kNormal}};
    for (const auto& candidate : order) {
        if (candidate.applies && !m_images[candidate.image].IsEmpty()) {
            return m_images[candidate.image].Handle();
        }
    }
    // Only reached when the normal image is empty too.
    return nullptr;
}

void CCoolButton::DrawImage(CCoolDC& dc)
{
    const HBITMAP image = StateImage();
    if (image != nullptr) {
        DrawImageBitmap(dc, image);
    }
    // Runs after every draw, also when no image was found.
    ReleaseImages();
}

void CCoolButton::DrawImageBitmap(CCoolDC& dc, HBITMAP image) const
{
    BITMAP info = {};
    if (::GetObjectA(image, sizeof info, &info) == 0) {
        return;
    }
    const RECT client = ClientRect();
    // Centred in the client; a client 40 wide and an image 16 wide give x = 12, and an image
    // larger than the client gets a negative offset.
    const int x = (client.right - info.bmWidth) / 2;
    const int y = (client.bottom - info.bmHeight) / 2;
    CCoolDC source;
    if (!source.CreateCompatibleDC(&dc)) {
        return;
    }
    const HGDIOBJ old = source.SelectObject(static_cast<HGDIOBJ>(image));
    // Monochrome images are tinted with the state's text colour; others drop m_keyColor through
    // TransparentBlt.
    if (info.bmBitsPixel == 1) {
        DrawGlyph(dc, source, info, x, y);
    } else {
        dc.TransparentBlt(x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth,
                          info.bmHeight, m_keyColor);
    }
    source.SelectObject(old);
}

void CCoolButton::DrawGlyph(CCoolDC& dc, CCoolDC& glyph, const BITMAP& info, int x, int y) const
{
    // A monochrome blit paints 0 bits in the text colour and 1 bits in the background
    // colour: first cut the glyph out in black, then put it in in the state's colour.
    const COLORREF oldText = dc.SetTextColor(RGB(255, 255, 255));
    const COLORREF oldBack = dc.SetBkColor(RGB(0, 0, 0));
    dc.BitBlt(x, y, info.bmWidth, info.bmHeight, &glyph, 0, 0, SRCAND);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(StateTextColour());
    // A glyph's 1 bits are the pixels coloured; its 0 bits leave the face unchanged in both
    // passes, as AND with white and OR with black alter nothing.
    dc.BitBlt(x, y, info.bmWidth, info.bmHeight, &glyph, 0, 0, SRCPAINT);
    dc.SetTextColor(oldText);
    dc.SetBkColor(oldBack);
}

// ---- Messages ----

void CCoolButton::OnMouseMove(UINT flags, CPoint point)
{
    // m_hover is set and the button repainted only when the tracker returns true; the base handler
    // still sees every move.
    if (m_hoverTracker.OnMouseMove(m_hWnd)) {
        m_hover = true;
        Redraw();
    }
    CButton::OnMouseMove(flags, point);
}

void CCoolButton::OnTimer(UINT_PTR timerId)
{
    // Other timers belong to the base class; only the hover timer is handled here.
    if (timerId != kHoverTimerId) {
        CButton::OnTimer(timerId);
        return;
    }
    // The hover ends only when the tracker's OnTimer returns true.
    if (m_hoverTracker.OnTimer(m_hWnd, timerId)) {
        m_hover = false;
        Redraw();
    }
}

void CCoolButton::OnDestroy()
{
    // The tracker is stopped while m_hWnd is still valid.
    m_hoverTracker.Stop(m_hWnd);
    CButton::OnDestroy();
}

void CCoolButton::SetFocusFlag(bool focus)
{
    m_focus = focus;
    // Any change of focus clears the hover too.
    m_hover = false;
    Redraw();
    // The standard button's own focus handling still runs, through Default inside
    // CoolWithoutPainting.
    CoolWithoutPainting(m_hWnd, [this] { return Default(); });
}

void CCoolButton::OnSetFocus(CWnd*)
{
    SetFocusFlag(true);
}

void CCoolButton::OnKillFocus(CWnd*)
{
    SetFocusFlag(false);
}

void CCoolButton::OnSize(UINT type, int cx, int cy)
{
    // The cached bitmaps have the old client size, so they are dropped before the resize goes on.
    OnSchemeChanged();
    CButton::OnSize(type, cx, cy);
}

void CCoolButton::OnEnable(BOOL)
{
    // Enabled and disabled states draw with different colours, so the cached faces are dropped
    // before the standard handling runs.
    OnSchemeChanged();
    CoolWithoutPainting(m_hWnd, [this] { return Default(); });
    Invalidate();
}

LRESULT CCoolButton::OnStateChange(WPARAM, LPARAM)
{
    // The standard handler's result goes back to the sender; the repaint follows it.
    const LRESULT result = CoolWithoutPainting(m_hWnd, [this] { return Default(); });
    Invalidate();
    return result;
}

void CCoolButton::OnContextMenu(CWnd* window, CPoint point)
{
    CButton::OnContextMenu(window, point);
    // Repaints only if the hover was set.
    if (m_hover) {
        m_hover = false;
        Invalidate();
    }
}

LRESULT CCoolButton::OnDisplayChange(WPARAM bitsPerPixel, LPARAM)
{
    // WM_DISPLAYCHANGE carries the new bits per pixel; the bitmaps are dropped only when that
    // differs from the buffer's depth.
    if (!m_paintBuffer.IsEmpty() &&
        m_paintBuffer.BitsPerPixel() != static_cast<int>(bitsPerPixel)) {
        OnSchemeChanged();
        Invalidate();
    }
    return Default();
}

void CCoolButton::NotifyMouse(UINT code)
{
    const HWND parent = ::GetParent(m_hWnd);
    // Sent only for BS_NOTIFY buttons that have a parent, as WM_COMMAND with the control id and
    // code and the button's handle.
    if ((Style() & BS_NOTIFY) != 0 && parent != nullptr) {
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code),
                       reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CCoolButton::OnLButtonDown(UINT flags, CPoint point)
{
    // The parent is told before the base class handles the press.
    NotifyMouse(kNotifyButtonDown);
    CButton::OnLButtonDown(flags, point);
}

void CCoolButton::OnLButtonUp(UINT flags, CPoint point)
{
    NotifyMouse(kNotifyButtonUp);
    CButton::OnLButtonUp(flags, point);
}

// ---- The toolkit's messages ----

LRESULT CCoolButton::OnCoolSetColor(WPARAM wParam, LPARAM lParam)
{
    // Always returns 1; the index in wParam is passed to the scheme unchecked.
    m_scheme.SetColor(static_cast<int>(wParam), static_cast<COLORREF>(lParam));
    return 1;
}

LRESULT CCoolButton::OnCoolGetColor(WPARAM wParam, LPARAM lParam)
{
    // A null pointer writes nothing but still returns 1.
    if (lParam != 0) {
        m_scheme.GetColor(static_cast<int>(wParam), reinterpret_cast<COLORREF*>(lParam));
    }
    return 1;
}

LRESULT CCoolButton::OnCoolSetLightPoint(WPARAM, LPARAM lParam)
{
    if (lParam != 0) {
        // lParam must point to a POINT.
        m_scheme.SetLightPoint(*reinterpret_cast<const POINT*>(lParam));
    }
    return 1;
}

LRESULT CCoolButton::OnCoolSetRenderMode(WPARAM, LPARAM lParam)
{
    m_scheme.SetRenderMode(static_cast<DWORD>(lParam));
    return 1;
}

LRESULT CCoolButton::OnCoolGetRenderMode(WPARAM, LPARAM lParam)
{
    if (lParam != 0) {
        m_scheme.GetRenderMode(reinterpret_cast<DWORD*>(lParam));
    }
    return 1;
}

LRESULT CCoolButton::OnCoolGetAnchor(WPARAM, LPARAM lParam)
{
    // Copies the whole anchor into the caller's structure.
    if (lParam != 0) {
        *reinterpret_cast<CCoolAnchor*>(lParam) = m_scheme.Anchor();
    }
    return 1;
}
