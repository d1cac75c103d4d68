// CCoolButton's face drawings: push buttons, push-like buttons, check boxes, radio
// buttons, group boxes and the caption. "Frame A/B" is a one-pixel outline, A on the
// top and left edges and B on the bottom and right edges.
#include "mixer/toolkit/CoolButton.h"

#include "platform/mfc/Font.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/Pen.h"

#include <string>

namespace {

using Role = CCoolColorScheme;

constexpr UINT kTypeMask = 0x0F;
constexpr UINT kHorizontalMask = BS_CENTER; // BS_LEFT | BS_RIGHT
constexpr UINT kVerticalMask = BS_VCENTER;  // BS_TOP | BS_BOTTOM
// How far a multi-line check box's caption moves away from its box.
constexpr int kMultiLineCheckIndent = 5;

// Shrinks every side by the given amount: {0,0,20,10} by 1 gives {1,1,19,9}.
CRect Inset(const RECT& rect, int by)
{
    CRect inset(rect);
    inset.DeflateRect(by, by);
    return inset;
}

POINT Centre(const RECT& rect)
{
    return CRect(rect).CenterPoint();
}

bool IsCheckType(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadioType(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsCentredByDefault(UINT style)
{
    const UINT type = style & kTypeMask;
    // BS_PUSHLIKE counts only on check boxes and radio buttons.
    const bool pushLike = (style & BS_PUSHLIKE) != 0 && (IsCheckType(type) || IsRadioType(type));
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || pushLike;
}

std::string WindowText(HWND window)
{
    // One extra character for the terminating null; GetWindowTextA returns the count without it,
    // so the resize drops the null, and empty text ends as an empty string.
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(window, text.data(),
                                                    static_cast<int>(text.size()))));
    return text;
}

// The horizontal DrawText format and the caption's area (a multi-line check box
// keeps its text a little away from the box).
UINT HorizontalFormat(UINT style, RECT* area)
{
    // Neither alignment bit set falls through to the type's default.
    switch (style & kHorizontalMask) {
    case BS_RIGHT:
        return DT_RIGHT;
    case BS_LEFT:
        return DT_LEFT;
    case BS_CENTER:
        return DT_CENTER;
    default:
        break;
    }
    // With no explicit alignment, push buttons and push-like buttons are centred and every other
    // kind is left-aligned.
    if (IsCentredByDefault(style)) {
        return DT_CENTER;
    }
    // Only multi-line check boxes, not radio buttons, get the indent, and it moves the area's left
    // edge used afterwards.
    if ((style & BS_MULTILINE) != 0 && IsCheckType(style & kTypeMask)) {
        area->left += kMultiLineCheckIndent;
    }
    return DT_LEFT;
}

UINT VerticalFormat(UINT style)
{
    if ((style & BS_MULTILINE) != 0) {
        // Without DT_SINGLELINE, DrawText cannot centre vertically, so PlaceTextBlock does the
        // vertical placement.
        return DT_WORDBREAK; // placed by measuring
    }
    switch (style & kVerticalMask) {
    case BS_TOP:
        return DT_SINGLELINE | DT_TOP;
    case BS_BOTTOM:
        return DT_SINGLELINE | DT_BOTTOM;
    default:
        return DT_SINGLELINE | DT_VCENTER;
    }
}

// Multi-line text at the bottom or centred: its block measured, then moved down.
void PlaceTextBlock(const CCoolDC& dc, const std::string& text, UINT format, UINT style,
                    const RECT& area, RECT* textRect)
{
    const UINT vertical = style & kVerticalMask;
    // Single-line text is placed by the DrawText flags, and top-aligned blocks already start at
    // the top.
    if ((style & BS_MULTILINE) == 0 || vertical == BS_TOP) {
        return;
    }
    RECT measured = *textRect;
    // DT_CALCRECT measures the wrapped block without drawing it.
    dc.DrawText(text, &measured, format | DT_CALCRECT);
    const int height = measured.bottom - measured.top;
    const int room = textRect->bottom - textRect->top;
    // A bottom block keeps its bottom edge even when taller than the room; a centred block moves
    // only when it fits: room 30 and height 14 move the top down by 8.
    if (vertical == BS_BOTTOM) {
        textRect->top = textRect->bottom - height;
    } else if (height < room) {
        textRect->top += (room - height) / 2;
    }
    // Placed blocks span the whole area horizontally, without the 4-pixel padding DrawCaption set.
    textRect->left = area.left;
    textRect->right = area.right;
}

} // namespace

void CCoolButton::LightFill(CCoolDC& dc, const RECT& rect, COLORREF outer, COLORREF light,
                            POINT at, COLORREF solid) const
{
    // The flat render mode fills a solid colour instead of a gradient.
    if (!Reflections()) {
        dc.FillSolidRect(&rect, solid);
        return;
    }
    POINT point = at; // FillGradient writes the clamped point back
    dc.FillGradient(rect, outer, light, &point, CCoolDC::kRadialGradient);
}

void CCoolButton::DrawFocusFrame(CCoolDC& dc, bool down) const
{
    const RECT client = ClientRect();
    const COLORREF luminance = Color(Role::kLuminance);
    const COLORREF bright = Color(Role::kBrightLuminance);
    // A pressed face puts luminance on the top and left edges; a raised one puts the bright
    // luminance there.
    dc.Draw3dRect(&client, down ? luminance : bright, down ? bright : luminance);
}

// ---- Push buttons ----

void CCoolButton::DrawPushFace(CCoolDC& face, bool down)
{
    const RECT client = ClientRect();
    const COLORREF highlight = Color(Role::kHighlight);
    const COLORREF shadow = Color(Role::kShadow);
    const POINT light = m_scheme.LightPoint();
    // The raised face is lit from the scheme's light point and framed twice, highlight top-left.
    if (!down) {
        LightFill(face, client, shadow, Color(Role::kFace), light, Color(Role::kFace));
        face.Draw3dRect(Inset(client, 1), highlight, shadow);
        face.Draw3dRect(&client, highlight, shadow);
        return;
    }
    // Pressed, the light moves to the opposite side of the centre.
    const POINT centre = Centre(client);
    // Example: a 100×30 client has centre (50,15), so a light point at (20,5) gives (30,10).
    const POINT opposite = {centre.x - light.x, centre.y - light.y};
    LightFill(face, client, shadow, Color(Role::kFace), opposite, Color(Role::kFace));
    // Pressed, the two outer frames are sunken and the innermost one is raised.
    face.Draw3dRect(Inset(client, 1), shadow, highlight);
    face.Draw3dRect(Inset(client, 2), highlight, shadow);
    face.Draw3dRect(&client, shadow, highlight);
}

void CCoolButton::DrawUnderlinedCaption(CCoolDC& dc, const RECT& rect, UINT style)
{
    LOGFONTA description = {};
    CFont underlined;
    const HGDIOBJ current = ::GetCurrentObject(dc, OBJ_FONT);
    // Without a readable current font the caption is drawn without the underline.
    if (::GetObjectA(current, sizeof description, &description) == 0) {
        DrawCaption(dc, rect, style);
        return;
    }
    description.lfUnderline = TRUE;
    // A copy of the current font with the underline set; it is deselected again before the CFont
    // goes out of scope and deletes it.
    underlined.CreateFontIndirect(&description);
    const HGDIOBJ old = dc.SelectObject(underlined.GetSafeHandle());
    DrawCaption(dc, rect, style);
    if (old != nullptr) {
        dc.SelectObject(old);
    }
}

void CCoolButton::DrawPushButton(CCoolDC& dc)
{
    const UINT style = Style();
    const RECT client = ClientRect();
    // A flat push button has no face at all: only the background and the caption or image.
    if ((style & BS_FLAT) == 0) {
        const bool down = IsDown();
        ShowFace(dc, CachedFace(dc, down, [&](CCoolDC& face) { DrawPushFace(face, down); }));
        if (m_focus) {
            DrawFocusFrame(dc, down);
        }
    }
    if ((style & BS_BITMAP) != 0) {
        DrawImage(dc);
    } else if ((style & BS_FLAT) != 0 && (m_hover || m_focus)) {
        DrawUnderlinedCaption(dc, client, style);
    } else {
        DrawCaption(dc, client, style);
    }
}

// ---- Push-like check boxes and radio buttons ----

void CCoolButton::DrawPushLikeFace(CCoolDC& face, bool down)
{
    const RECT client = ClientRect();
    const COLORREF highlight = Color(Role::kHighlight);
    const COLORREF shadow = Color(Role::kShadow);
    if (!down) {
        LightFill(face, client, shadow, Color(Role::kFace), m_scheme.LightPoint(),
                  Color(Role::kFace));
        face.Draw3dRect(&client, highlight, shadow);
        face.Draw3dRect(Inset(client, 1), highlight, shadow);
        return;
    }
    const COLORREF selected = Color(Role::kSelectionHigh);
    // Pressed, the face is filled from the shadow toward the selection colour at its centre.
    LightFill(face, client, shadow, selected, Centre(client), selected);
    face.Draw3dRect(&client, shadow, highlight);
    face.Draw3dRect(Inset(client, 1), shadow, highlight);
    face.Draw3dRect(Inset(client, 2), highlight, shadow);
}

void CCoolButton::DrawPushLike(CCoolDC& dc)
{
    const UINT style = Style();
    if ((style & BS_FLAT) == 0) {
        const bool down = IsDown();
        ShowFace(dc, CachedFace(dc, down, [&](CCoolDC& face) { DrawPushLikeFace(face, down); }));
        if (m_focus) {
            DrawFocusFrame(dc, down);
        }
    }
    // Unlike DrawPushButton, the caption is drawn here as well as the image.
    if ((style & BS_BITMAP) != 0) {
        DrawImage(dc);
    }
    DrawCaption(dc, ClientRect(), style);
}

// ---- Check boxes and radio buttons ----

CCoolButton::BoxColours CCoolButton::BoxColoursForState() const
{
    if (IsDisabled()) {
        // Disabled boxes use the plain face roles instead of the luminance ones.
        return {Color(Role::kShadow), Color(Role::kFace), Color(Role::kHighlight)};
    }
    return {Color(Role::kDarkLuminance), Color(Role::kLuminance),
            Color(Role::kBrightLuminance)};
}

RECT CCoolButton::IndicatorBox(CCoolDC& dc, UINT style, bool wholeClient) const
{
    const RECT client = ClientRect();
    if (wholeClient) {
        // The whole client minus the left pixel, for a check box without text.
        return {1, 0, client.right, client.bottom};
    }
    // As tall as a capital letter of the caption's font.
    const int side = dc.GetTextExtent("X", 1).cy;
    int top = (client.bottom - side) / 2;
    if ((style & kVerticalMask) == BS_TOP) {
        top = 1;
    } else if ((style & kVerticalMask) == BS_BOTTOM) {
        top = client.bottom - side - 1;
    }
    return {1, top, 1 + side, top + side};
}

void CCoolButton::DrawIndicatorFace(CCoolDC& face, bool down, bool crossed, const RECT& box,
                                    UINT style)
{
    const RECT client = ClientRect();
    const COLORREF highlight = Color(Role::kHighlight);
    const COLORREF shadow = Color(Role::kShadow);
    const bool flat = (style & BS_FLAT) != 0;
    if (flat) {
        // A flat indicator shows the captured background, or the face colour when there is no
        // capture.
        if (!DrawBackground(face)) {
            face.FillSolidRect(&client, Color(Role::kFace));
        }
    } else {
        LightFill(face, client, shadow, highlight, m_scheme.LightPoint(), Color(Role::kFace));
    }
    const BoxColours colours = BoxColoursForState();
    face.Draw3dRect(&box, down ? shadow : highlight, down ? highlight : shadow);
    const CRect inside = Inset(box, 1);
    // A checked box shifts one step lighter: its outer colour becomes the normal light and its
    // light the lit colour.
    const COLORREF outer = down ? colours.light : colours.outer;
    const COLORREF light = down ? colours.lit : colours.light;
    LightFill(face, inside, outer, light, Centre(box), light);
    if (crossed) {
        const CRect cross = Inset(inside, 2);
        // Two 2-pixel diagonals in the box's outer colour, inset 2 inside the frame; the old pen
        // is selected back before the CPen is destroyed.
        CPen pen(PS_SOLID, 2, outer);
        const HGDIOBJ oldPen = face.SelectObject(pen.GetSafeHandle());
        face.MoveTo(cross.left, cross.top);
        face.LineTo(cross.right - 1, cross.bottom - 1);
        face.MoveTo(cross.right - 1, cross.top);
        face.LineTo(cross.left, cross.bottom - 1);
        face.SelectObject(oldPen);
    }
    if (!flat) {
        face.Draw3dRect(&client, highlight, shadow);
    }
}

void CCoolButton::DrawIndicatorButton(CCoolDC& dc, bool crossed)
{
    const UINT style = Style();
    const RECT client = ClientRect();
    // Only check boxes without text use the whole client as their box.
    const bool wholeClient = crossed && ::GetWindowTextLengthA(m_hWnd) == 0;
    const RECT box = IndicatorBox(dc, style, wholeClient);
    // Only the check state selects the face, not the pushed state; BST_INDETERMINATE has no
    // BST_CHECKED bit, so the third state gets the unchecked face.
    const bool down = (GetCheck() & BST_CHECKED) != 0;
    ShowFace(dc, CachedFace(dc, down, [&](CCoolDC& face) {
                 DrawIndicatorFace(face, down, crossed, box, style);
             }));
    // The fill is painted onto the output after the cached face, so the cached unchecked face
    // itself stays free of it.
    if (crossed && IsIndeterminate()) {
        // The third state: the box filled, without its cross.
        const CRect inside = Inset(box, 1);
        dc.FillSolidRect(&inside, BoxColoursForState().light);
    }
    // The focus frame replaces the raised frame; a flat, unfocused button gets no frame.
    if (m_focus) {
        dc.Draw3dRect(&client, Color(Role::kBrightLuminance), Color(Role::kLuminance));
    } else if ((style & BS_FLAT) == 0) {
        dc.Draw3dRect(&client, Color(Role::kHighlight), Color(Role::kShadow));
    }
    RECT caption = client;
    // The caption starts one pixel right of the box.
    caption.left = box.right + 1;
    DrawCaption(dc, caption, style);
}

void CCoolButton::DrawRadioButton(CCoolDC& dc)
{
    DrawIndicatorButton(dc, false);
}

void CCoolButton::DrawCheckBox(CCoolDC& dc)
{
    DrawIndicatorButton(dc, true);
}

// ---- Group boxes ----

void CCoolButton::DrawGroupBox(CCoolDC& dc)
{
    const UINT style = Style();
    const RECT client = ClientRect();
    const COLORREF highlight = Color(Role::kHighlight);
    const COLORREF shadow = Color(Role::kShadow);
    dc.Draw3dRect(&client, shadow, highlight);
    if ((style & BS_FLAT) != 0) {
        dc.Draw3dRect(Inset(client, 1), highlight, shadow);
    }
    // The caption always sits at the top: clearing BS_BOTTOM turns BS_VCENTER or BS_BOTTOM into
    // BS_TOP, and BS_TOP is then set.
    const UINT captionStyle = (style & ~static_cast<UINT>(BS_BOTTOM)) | BS_TOP;
    CRect shadowed(client);
    // A copy one pixel down and right in the shadow colour goes first, and the caption in the
    // state colour is drawn over it.
    shadowed.OffsetRect(1, 1);
    DrawCaption(dc, shadowed, captionStyle, shadow);
    DrawCaption(dc, client, captionStyle);
}

// ---- The caption ----

void CCoolButton::DrawCaption(CCoolDC& dc, const RECT& rect, UINT style, COLORREF colour)
{
    const std::string text = WindowText(m_hWnd);
    // The transparent mode is set even when there is no text.
    dc.SetBkMode(TRANSPARENT);
    if (text.empty()) {
        return;
    }
    RECT area = rect;
    const UINT format = VerticalFormat(style) | HorizontalFormat(style, &area);
    // 4 pixels of padding left and right and 1 top and bottom.
    RECT textRect = {area.left + 4, area.top + 1, area.right - 4, area.bottom - 1};
    PlaceTextBlock(dc, text, format, style, area, &textRect);

    const COLORREF oldColour = dc.GetTextColor();
    // Raised text draws a highlight copy one pixel up and left and a shadow copy one pixel down
    // and right before the caption itself.
    if (m_scheme.Has(Role::kRaisedText)) {
        CRect raised(textRect);
        raised.OffsetRect(-1, -1);
        dc.SetTextColor(Color(Role::kHighlight));
        dc.DrawText(text, raised, format);
        raised.OffsetRect(2, 2);
        dc.SetTextColor(Color(Role::kShadow));
        dc.DrawText(text, raised, format);
    }
    // kStateColour asks for the colour of the button's current state instead of a given one.
    dc.SetTextColor(colour == kStateColour ? StateTextColour() : colour);
    dc.DrawText(text, &textRect, format);
    dc.SetTextColor(oldColour);
}
