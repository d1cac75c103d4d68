/*
 * Gives a push button a colour swatch and lets a click change it through a colour chooser. The
 * chooser is reached through a function pointer that every button in the process shares and that
 * can be swapped. On a click the sixteen custom colours are filled, the chooser opens on the
 * swatch colour, and a chosen colour is stored and repainted before the parent gets BN_CLICKED; a
 * cancel stops the notification. A non-flat button draws a cached lit face holding the swatch,
 * then a frame that follows the pressed and focus states, then any bitmap and the caption.
 */
#include "mixer/toolkit/CoolColorButton.h"

#include "mixer/toolkit/CoolMessages.h"

#include "platform/mfc/Geometry.h"

#include <iterator>

namespace {

using Role = CCoolColorScheme;

// One pointer for every button, so a replacement set through SetColorChooser reaches all of them.
CCoolColorButton::ColorChooser g_chooser = &::ChooseColorA;

// The parent's editable colours come first in the chooser's custom colours, in the
// order the colour-set dialog shows them.
constexpr int kParentColours[] = {Role::kFace, Role::kText, Role::kLuminance,
                                  Role::kSelectionHigh, Role::kSelectionLow};
constexpr int kWhiteSlots = 3;
constexpr int kSystemColours[] = {COLOR_BACKGROUND,   COLOR_ACTIVECAPTION,
                                  COLOR_GRADIENTACTIVECAPTION, COLOR_INFOBK,
                                  COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT,
                                  COLOR_BTNFACE,      COLOR_BTNSHADOW};
// FillCustomColours writes slot after slot with no bounds check, so these three groups must add up
// to the array length exactly: 5 + 3 + 8 = 16.
static_assert(std::size(kParentColours) + kWhiteSlots + std::size(kSystemColours) ==
              CCoolColorButton::kCustomColourCount);

// Pixels trimmed from each side of the swatch square, leaving the button face visible around it.
constexpr int kSwatchInset = 3;

} // namespace

IMPLEMENT_DYNAMIC(CCoolColorButton, CCoolButton)

BEGIN_MESSAGE_MAP(CCoolColorButton, CCoolButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CCoolColorButton::CCoolColorButton() : m_swatch(Scheme().Color(CCoolColorScheme::kFace)) {}

CCoolColorButton::ColorChooser CCoolColorButton::SetColorChooser(ColorChooser chooser)
{
    const ColorChooser previous = g_chooser;
    g_chooser = chooser != nullptr ? chooser : &::ChooseColorA;
    return previous;
}

void CCoolColorButton::SetSwatchColor(COLORREF colour)
{
    m_swatch = colour;
    OnSchemeChanged();
    // Before the window exists, only the colour is stored and nothing is invalidated.
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

// ---- The click ----

void CCoolColorButton::FillCustomColours(COLORREF (&custom)[kCustomColourCount]) const
{
    // The parent is asked for each role by WM_COOL_GETCOLOR, with the address of the slot in
    // lParam so that it can write its colour there.
    const HWND parent = ::GetParent(m_hWnd);
    int slot = 0;
    for (const int role : kParentColours) {
        // A parent that does not answer leaves our own colour of that role.
        custom[slot] = Color(role);
        if (parent != nullptr) {
            ::SendMessageA(parent, WM_COOL_GETCOLOR, static_cast<WPARAM>(role),
                           reinterpret_cast<LPARAM>(&custom[slot]));
        }
        ++slot;
    }
    for (int i = 0; i < kWhiteSlots; ++i) {
        custom[slot++] = RGB(255, 255, 255);
    }
    for (const int index : kSystemColours) {
        custom[slot++] = ::GetSysColor(index);
    }
}

BOOL CCoolColorButton::OnClicked()
{
    // The custom colours are local, so any custom colours edited in the chooser are dropped once
    // it closes.
    COLORREF custom[kCustomColourCount] = {};
    FillCustomColours(custom);
    CHOOSECOLORA choice = {};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = ::GetParent(m_hWnd);
    choice.rgbResult = m_swatch;
    choice.lpCustColors = custom;
    // CC_RGBINIT opens the chooser on the current swatch colour, and CC_FULLOPEN shows the
    // custom-colour panel from the start.
    choice.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!g_chooser(&choice)) {
        return TRUE; // cancelled: the parent never hears of the click
    }
    // The swatch is updated before the click reaches the parent, so a parent that reads
    // GetSwatchColor in its BN_CLICKED handler already sees the new colour.
    SetSwatchColor(choice.rgbResult);
    return FALSE; // the parent sees BN_CLICKED too
}

// ---- Drawing ----

RECT CCoolColorButton::SwatchRect(UINT style) const
{
    CRect swatch(ClientRect());
    // BS_CENTER is BS_LEFT | BS_RIGHT, so the mask yields one of four values; centred or unset
    // alignment keeps the swatch across the full width.
    const UINT horizontal = style & BS_CENTER;
    if (horizontal == BS_RIGHT) {
        swatch.right = swatch.left + swatch.Height(); // a square on the left
    } else if (horizontal == BS_LEFT) {
        swatch.left = swatch.right - swatch.Height(); // a square on the right
    }
    swatch.DeflateRect(kSwatchInset, kSwatchInset);
    return swatch;
}

void CCoolColorButton::DrawSwatch(CCoolDC& face, const RECT& swatch)
{
    if (Reflections()) {
        LightFill(face, swatch, CoolScaleColor(m_swatch, 0.75f), CoolScaleColor(m_swatch, 1.5f),
                  CRect(swatch).CenterPoint(), m_swatch);
    } else {
        face.FillSolidRect(&swatch, m_swatch);
    }
    // Shadow on the top and left with highlight on the bottom and right gives the swatch a sunken
    // edge.
    face.Draw3dRect(&swatch, Color(Role::kShadow), Color(Role::kHighlight));
}

void CCoolColorButton::DrawSwatchFace(CCoolDC& face, bool down, const RECT& swatch)
{
    CRect client(ClientRect());
    const COLORREF highlight = Color(Role::kHighlight);
    const COLORREF shadow = Color(Role::kShadow);
    const POINT light = Scheme().LightPoint();
    const POINT centre = client.CenterPoint();
    // When pressed, the light point is taken from the centre; for example a centre of (50,12) and
    // a light of (10,5) gives (40,7).
    const POINT at = down ? POINT{centre.x - light.x, centre.y - light.y} : light;
    LightFill(face, client, shadow, Color(Role::kFace), at, Color(Role::kFace));
    CRect frame(client);
    frame.DeflateRect(1, 1);
    // Raised when up; when down the outer ring is reversed and a raised inner ring is drawn one
    // pixel inside it.
    face.Draw3dRect(frame, down ? shadow : highlight, down ? highlight : shadow);
    if (down) {
        frame.DeflateRect(1, 1);
        face.Draw3dRect(frame, highlight, shadow);
    }
    DrawSwatch(face, swatch);
}

void CCoolColorButton::DrawSwatchFrame(CCoolDC& dc, bool down) const
{
    const RECT client = ClientRect();
    const COLORREF luminance = Color(Role::kLuminance);
    const COLORREF bright = Color(Role::kBrightLuminance);
    const COLORREF highlight = Color(Role::kHighlight);
    const COLORREF shadow = Color(Role::kShadow);
    if (down) {
        // With focus, the luminance colours take the place of highlight and shadow, still swapped
        // between the up and down states.
        dc.Draw3dRect(&client, HasFocus() ? luminance : shadow, HasFocus() ? bright : highlight);
    } else {
        dc.Draw3dRect(&client, HasFocus() ? bright : highlight, HasFocus() ? luminance : shadow);
    }
}

void CCoolColorButton::DrawPushButton(CCoolDC& dc)
{
    const UINT style = Style();
    // A flat button gets no face, swatch or frame, only its image and caption.
    if ((style & BS_FLAT) == 0) {
        const bool down = IsDown();
        const RECT swatch = SwatchRect(style);
        // CachedFace is given the down state and a callback that draws the lit face and swatch.
        CCoolBitmap& face = CachedFace(
            dc, down, [&](CCoolDC& faceDc) { DrawSwatchFace(faceDc, down, swatch); });
        ShowFace(dc, face, false); // the swatch shows its colour unblended
        DrawSwatchFrame(dc, down);
    }
    if ((style & BS_BITMAP) != 0) {
        DrawImage(dc);
    }
    DrawCaption(dc, ClientRect(), style);
}
