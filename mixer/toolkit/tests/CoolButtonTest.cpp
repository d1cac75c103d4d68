// CCoolButton in real windows: its faces, frames and captions read back from the
// screen, its hover on the real pointer, its state images and its notifications.
#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolColorButton.h"
#include "mixer/toolkit/tests/ButtonFixture.h"

#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

namespace buttontest {
namespace {

using Role = CCoolColorScheme;
// A colour no expectation can equal, since RGB() always leaves the top byte zero; a case that
// holds it has its cross check skipped.
constexpr COLORREF kSkip = 0xFFFFFFFF;

// The midpoint of the window in screen coordinates, rounded down: a window from x 110 to 190 gives
// 150.
POINT ScreenCentre(HWND window)
{
    RECT place;
    GetWindowRect(window, &place);
    return {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

// The real pointer is moved onto the button before the move message, so a later look at where the
// pointer is still finds it over the button and the hover holds. The message itself carries fixed
// client coordinates (5, 5).
void HoverOver(HWND button)
{
    const POINT centre = ScreenCentre(button);
    SetCursorPos(centre.x, centre.y);
    SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
}

// Parks the pointer at kParked, then delivers the hover timer's tick at once instead of waiting
// for it. The flat-button test shows that the hover ends only at this tick.
void LeaveAndTick(HWND button)
{
    SetCursorPos(kParked.x, kParked.y);
    SendMessageA(button, WM_TIMER, CCoolButton::kHoverTimerId, 0);
}

// The height of one character in the font of the DC that GetDC returns for the button. The
// check-box and radio tests use it as the side of the box.
int TextHeight(HWND button)
{
    const HDC dc = GetDC(button);
    SIZE size = {};
    GetTextExtentPoint32A(dc, "X", 1, &size);
    ReleaseDC(button, dc);
    return size.cy;
}

// Focus changes only the outermost ring, which becomes bright and luminance and swaps corners when
// pushed. The ring inside it keeps the plain up or down colours.
TEST_F(ButtonTest, APushButtonShowsItsRaisedOrPressedFaceAndTheFocusFrameOnItsEdge)
{
    CCoolButton& button = Make("", BS_PUSHBUTTON, {10, 10, 90, 40});
    const COLORREF hi = Colour(button, Role::kHighlight);
    const COLORREF sh = Colour(button, Role::kShadow);
    const COLORREF lum = Colour(button, Role::kLuminance);
    const COLORREF bright = Colour(button, Role::kBrightLuminance);
    struct Case {
        const char* what;
        bool pushed;
        bool focus;
        COLORREF edgeTopLeft, inset1, inset2, edgeBottomRight;
    };
    const Case cases[] = {
        {"up", false, false, hi, hi, kFace, sh},
        {"down", true, false, sh, sh, hi, hi},
        {"up with focus", false, true, bright, hi, kFace, lum},
        {"down with focus", true, true, lum, sh, hi, bright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Focus is asserted before painting, because if SetFocus did not take, the case would
        // compare colours meant for the other focus state.
        SetFocus(c.focus ? button.m_hWnd : m_parent.m_hWnd);
        ASSERT_EQ(GetFocus(), c.focus ? button.m_hWnd : m_parent.m_hWnd);
        button.SetState(c.pushed);
        const Shot shot(button);
        // The button is 80 × 30 (90 − 10 by 40 − 10), so (79, 29) is its bottom-right pixel.
        EXPECT_EQ(shot.At(0, 0), c.edgeTopLeft);
        EXPECT_EQ(shot.At(1, 1), c.inset1);
        EXPECT_EQ(shot.At(2, 2), c.inset2);
        EXPECT_EQ(shot.At(79, 29), c.edgeBottomRight);
        EXPECT_EQ(shot.At(40, 15), kFace) << "the solid face of the flat scheme";
    }
}

TEST_F(ButtonTest, ASchemeColourChangeRebuildsBothFacesAtTheNextPaint)
{
    CCoolButton& button = Make("", BS_PUSHBUTTON, {10, 10, 90, 40});
    EXPECT_EQ(Shot(button).At(40, 15), kFace);
    // Pressing and releasing first paints both faces with the old colour, so what follows checks
    // that they are rebuilt, not painted for the first time.
    button.SetState(TRUE);
    EXPECT_EQ(Shot(button).At(40, 15), kFace);
    button.SetState(FALSE);

    const COLORREF face = RGB(20, 140, 60);
    SendMessageA(button, WM_COOL_SETCOLOR, Role::kFace, face);
    Repaint(button);
    const Shot up(button);
    EXPECT_EQ(up.At(40, 15), face);
    // The highlight is not set on its own: it follows the new face through CoolScaleColor with
    // 1.7.
    EXPECT_EQ(up.At(0, 0), CoolScaleColor(face, 1.7f)) << "the derived highlight";
    // No second colour message is sent before the down shot, so the pressed face must also carry
    // the new colour, with the highlight now on the inner ring at (2, 2).
    button.SetState(TRUE);
    const Shot down(button);
    EXPECT_EQ(down.At(40, 15), face);
    EXPECT_EQ(down.At(2, 2), CoolScaleColor(face, 1.7f));
}

TEST_F(ButtonTest, BlendingAtFullOpacityCopiesTheFaceAndBelowItMixesItWithTheBackground)
{
    CCoolButton& button = Make("", BS_PUSHBUTTON, {10, 10, 90, 40}, kFlatBlendMode);
    EXPECT_EQ(Shot(button).At(40, 15), kFace);

    // The opacity is changed on the scheme object itself, then OnSchemeChanged is called before
    // the repaint.
    button.Scheme().SetOpacity(128);
    button.OnSchemeChanged();
    Repaint(button);
    const COLORREF mixed = Shot(button).At(40, 15);
    // The expected mix per channel: with face 200 and background 0 it gives 200 × 128 / 255 = 100.
    // The tolerance of 2 allows for rounding.
    const auto expect = [](BYTE face, BYTE back) { return (face * 128 + back * 127) / 255; };
    EXPECT_NEAR(GetRValue(mixed), expect(GetRValue(kFace), GetRValue(kBackdrop)), 2);
    EXPECT_NEAR(GetGValue(mixed), expect(GetGValue(kFace), GetGValue(kBackdrop)), 2);
    EXPECT_NEAR(GetBValue(mixed), expect(GetBValue(kFace), GetBValue(kBackdrop)), 2);
}

// The button is 140 × 30, so (1, 1) and (139, 29) sit inside opposite corners, where only the
// parent's picture may appear.
TEST_F(ButtonTest, AFlatPushButtonShowsNoFaceAndUnderlinesItsCaptionInLightTextUntilTheTickAfterThePointerLeft)
{
    CCoolButton& button = Make("Flat button", BS_PUSHBUTTON | BS_FLAT, {10, 10, 150, 40});
    const COLORREF light = Colour(button, Role::kLightText);
    ASSERT_NE(light, kText);
    const Shot normal(button);
    EXPECT_EQ(normal.At(1, 1), kBackdrop) << "the parent's picture shows through";
    EXPECT_EQ(normal.At(139, 29), kBackdrop);
    EXPECT_GT(normal.Count(kText), 0);
    EXPECT_EQ(normal.Count(light), 0);

    HoverOver(button);
    EXPECT_TRUE(button.IsHovered());
    const Shot hovered(button);
    EXPECT_EQ(hovered.Count(kText), 0);
    EXPECT_GT(hovered.Count(light), 0);
    // The underline is one unbroken light-coloured row. It must run more than 20 pixels longer
    // than any row of the plain caption.
    EXPECT_GT(hovered.LongestRun(light), normal.LongestRun(kText) + 20) << "underlined";
    EXPECT_EQ(hovered.At(1, 1), kBackdrop);

    // The pointer is already away and the button is repainted, yet the caption stays light: the
    // state changes only when the timer message arrives.
    SetCursorPos(kParked.x, kParked.y);
    Repaint(button);
    EXPECT_GT(Shot(button).Count(light), 0) << "the hover lasts until the timer looks";
    SendMessageA(button, WM_TIMER, CCoolButton::kHoverTimerId, 0);
    EXPECT_FALSE(button.IsHovered());
    const Shot left(button);
    EXPECT_EQ(left.Count(light), 0);
    // Once the hover ends, no light-coloured row is left, and the longest run is back to the plain
    // caption's.
    EXPECT_EQ(left.LongestRun(kText), normal.LongestRun(kText));
}

TEST_F(ButtonTest, CaptionColoursFollowTheState)
{
    CCoolButton& button = Make("Caption", BS_PUSHBUTTON, {10, 10, 110, 40});
    const COLORREF dim = Colour(button, Role::kDimText);
    const COLORREF light = Colour(button, Role::kLightText);
    struct Case {
        const char* what;
        bool disabled;
        bool focus;
        COLORREF shown;
    };
    const Case cases[] = {{"normal", false, false, kText},
                          {"focused", false, true, light},
                          {"disabled", true, false, dim}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets the enabled state and focus itself, because both carry over from the
        // case before.
        EnableWindow(button, c.disabled ? FALSE : TRUE);
        SetFocus(c.focus ? button.m_hWnd : m_parent.m_hWnd);
        const Shot shot(button);
        // Exactly one of the three caption colours may appear in each shot; on a failure the
        // colour is printed in hex.
        for (const COLORREF colour : {kText, light, dim}) {
            EXPECT_EQ(shot.Count(colour) > 0, colour == c.shown) << std::hex << colour;
        }
    }
}

// The same caption is drawn with and without the raised-text flag. Only the flagged button may use
// highlight or shadow.
TEST_F(ButtonTest, RaisedTextIsDrawnInHighlightAndShadowAroundTheCaption)
{
    CCoolButton& flat = Make("Raised", BS_PUSHBUTTON | BS_FLAT, {10, 10, 110, 40});
    CCoolButton& raised = Make("Raised", BS_PUSHBUTTON | BS_FLAT, {10, 50, 110, 80},
                               kFlatMode | Role::kRenderRaisedText);
    const COLORREF hi = Colour(flat, Role::kHighlight);
    const COLORREF sh = Colour(flat, Role::kShadow);
    EXPECT_EQ(Shot(flat).Count(hi) + Shot(flat).Count(sh), 0);
    const Shot shot(raised);
    const RECT text = shot.Bounds(kText);
    const RECT above = shot.Bounds(hi);
    const RECT below = shot.Bounds(sh);
    // The highlight copy starts one pixel above and left of the caption, and the shadow copy ends
    // one pixel below and right of it.
    EXPECT_EQ(above.left, text.left - 1);
    EXPECT_EQ(above.top, text.top - 1);
    EXPECT_EQ(below.right, text.right + 1);
    EXPECT_EQ(below.bottom, text.bottom + 1);
}

TEST_F(ButtonTest, CaptionsAreAlignedByTheirStyle)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 70;
    struct Case {
        const char* what;
        const char* caption;
        DWORD style;
        bool (*placed)(const RECT& text, int boxRight);
    };
    const Case cases[] = {
        {"push: centred", "Wide text", BS_PUSHBUTTON,
         [](const RECT& t, int) { return std::abs(t.left - (kWidth - t.right)) <= 2 &&
                                         std::abs(t.top - (kHeight - t.bottom)) <= 2; }},
        {"left", "Wide text", BS_PUSHBUTTON | BS_LEFT,
         [](const RECT& t, int) { return t.left >= 4 && t.left <= 6; }},
        {"right", "Wide text", BS_PUSHBUTTON | BS_RIGHT,
         [](const RECT& t, int) { return t.right <= kWidth - 4 && t.right >= kWidth - 6; }},
        {"top", "Wide text", BS_PUSHBUTTON | BS_TOP,
         [](const RECT& t, int) { return t.top >= 1 && t.top <= 4; }},
        {"bottom", "Wide text", BS_PUSHBUTTON | BS_BOTTOM,
         [](const RECT& t, int) { return t.bottom <= kHeight - 1 && t.bottom >= kHeight - 4; }},
        {"check box: left of the box", "Wide text", BS_CHECKBOX,
         [](const RECT& t, int box) { return t.left >= box + 5 && t.left <= box + 7; }},
        // A centred multi-line block takes the given rectangle's edges, which are 5
        // pixels right of the box (and not inset by 4 like a single line).
        {"multi-line check box: 5 more", "Wide text", BS_CHECKBOX | BS_MULTILINE,
         [](const RECT& t, int box) { return t.left >= box + 6 && t.left <= box + 8; }},
        {"multi-line at the bottom", "one two three four five six seven",
         BS_PUSHBUTTON | BS_MULTILINE | BS_BOTTOM,
         [](const RECT& t, int) { return t.bottom >= kHeight - 4 && t.bottom - t.top > 20; }},
        {"multi-line centred", "one two three four five six seven",
         BS_PUSHBUTTON | BS_MULTILINE,
         [](const RECT& t, int) { return std::abs(t.top - (kHeight - t.bottom)) <= 3 &&
                                         t.bottom - t.top > 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCoolButton& button = Make(c.caption, c.style, {10, 10, 10 + kWidth, 10 + kHeight});
        const Shot shot(button);
        const RECT text = shot.Bounds(kText);
        // The box starts at x 1 and is as wide as the text is high. With a text height of 13,
        // boxRight is 14 and a single-line check-box caption must start at x 19 to 21.
        const int boxRight = 1 + TextHeight(button);
        EXPECT_TRUE(c.placed(text, boxRight))
            << text.left << "," << text.top << " - " << text.right << "," << text.bottom;
        // Every case uses the same rectangle, so the old button is destroyed before the next one
        // is made; otherwise it would still be on the screen under the new one.
        button.DestroyWindow();
    }
}

// With an empty caption the box fills the whole 60 × 30 client area. Checking brightens the fill:
// luminance is scaled by 3.0, or, when disabled, the face by 1.7. Disabling uses the face in place
// of luminance.
TEST_F(ButtonTest, CheckBoxFacesShowTheirStateInTheBoxAndAnEmptyCaptionMakesTheBoxTheClientArea)
{
    const COLORREF hi = CoolScaleColor(kFace, 1.7f);
    const COLORREF sh = CoolScaleColor(kFace, 0.5f);
    const COLORREF dark = CoolScaleColor(kLuminance, 0.5f);
    const COLORREF bright = CoolScaleColor(kLuminance, 3.0f);
    struct Case {
        const char* what;
        const char* caption;
        DWORD style;
        int check;
        bool disabled;
        COLORREF fill;  // at (30, 5): inside the box, off its cross
        COLORREF cross; // where the diagonals meet
    };
    const Case cases[] = {
        {"unchecked", "", BS_CHECKBOX, BST_UNCHECKED, false, kLuminance, dark},
        {"checked", "", BS_CHECKBOX, BST_CHECKED, false, bright, kLuminance},
        {"disabled", "", BS_CHECKBOX, BST_UNCHECKED, true, kFace, sh},
        {"disabled checked", "", BS_CHECKBOX, BST_CHECKED, true, hi, kFace},
        {"with a caption the box is small", "Check", BS_CHECKBOX, BST_UNCHECKED, false, kFace,
         kSkip},
        {"three-state, indeterminate: filled, no cross", "", BS_3STATE, BST_INDETERMINATE, false,
         kLuminance, kLuminance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCoolButton& box = Make(c.caption, c.style, {10, 10, 70, 40});
        box.SetCheck(c.check);
        EnableWindow(box, c.disabled ? FALSE : TRUE);
        const Shot shot(box);
        EXPECT_EQ(shot.At(30, 5), c.fill);
        // With a caption the box is small, so there is no cross at (30, 14) to check.
        if (c.cross != kSkip) {
            EXPECT_EQ(shot.At(30, 14), c.cross);
        }
        box.DestroyWindow();
    }
}

TEST_F(ButtonTest, AnIndeterminatePlainCheckBoxShowsTheUncheckedFace)
{
    CCoolButton& plain = Make("", BS_CHECKBOX, {10, 10, 70, 40});
    const Shot unchecked(plain);
    CCoolButton& box = Make("", BS_3STATE, {10, 50, 70, 80});
    box.SetCheck(BST_INDETERMINATE);
    // The style becomes a plain check box while the check stays indeterminate, as GetCheck
    // confirms.
    box.SetButtonStyle(BS_CHECKBOX);
    ASSERT_EQ(box.GetCheck(), BST_INDETERMINATE);
    Repaint(box);
    // The face is compared after a plain repaint and again after OnSchemeChanged, and must match a
    // fresh unchecked box pixel for pixel.
    box.OnSchemeChanged();
    Repaint(box);
    EXPECT_TRUE(Shot(box).Equals(unchecked));
}

TEST_F(ButtonTest, RadioButtonsLightTheirBoxByCheckAndEnabledState)
{
    CCoolButton& radio = Make("Radio", BS_RADIOBUTTON, {10, 10, 110, 40});
    const int side = TextHeight(radio);
    // The box starts at x 1 and is centred in the 30-pixel height. With a side of 13 its top is 8
    // and its centre is (1 + 6, 8 + 6) = (7, 14).
    const POINT centre = {1 + side / 2, (30 - side) / 2 + side / 2};
    struct Case {
        int check;
        bool disabled;
        COLORREF inside;
    };
    const Case cases[] = {{BST_UNCHECKED, false, kLuminance},
                          {BST_CHECKED, false, CoolScaleColor(kLuminance, 3.0f)},
                          {BST_UNCHECKED, true, kFace},
                          {BST_CHECKED, true, CoolScaleColor(kFace, 1.7f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.check << (c.disabled ? " disabled" : ""));
        radio.SetCheck(c.check);
        EnableWindow(radio, c.disabled ? FALSE : TRUE);
        EXPECT_EQ(Shot(radio).At(centre.x, centre.y), c.inside);
    }
}

TEST_F(ButtonTest, AGroupBoxFramesItsClientAreaAndLeavesTheInsideUnpainted)
{
    const COLORREF hi = CoolScaleColor(kFace, 1.7f);
    const COLORREF sh = CoolScaleColor(kFace, 0.5f);
    // BS_FLAT is cast so that both elements of the braced list have the same type, which the
    // range-for's initializer list requires.
    for (const DWORD flat : {0ul, static_cast<unsigned long>(BS_FLAT)}) {
        SCOPED_TRACE(flat);
        CCoolButton& group = Make("Group", BS_GROUPBOX | flat, {10, 10, 160, 90});
        const Shot shot(group);
        // The group box is 150 × 80. Its outer frame is shadow at top-left and highlight at (149,
        // 79); only the flat style adds a highlight ring at (1, 1).
        EXPECT_EQ(shot.At(0, 0), sh);
        EXPECT_EQ(shot.At(149, 79), hi);
        EXPECT_EQ(shot.At(1, 1), flat != 0 ? hi : kBackdrop);
        // The middle of the group box shows the parent's picture, so the inside is never filled.
        EXPECT_EQ(shot.At(75, 60), kBackdrop);
        EXPECT_GT(shot.Count(kText), 0);
        const RECT text = shot.Bounds(kText);
        EXPECT_LE(text.top, 4) << "at the top";
        group.DestroyWindow();
    }
}

// A colour image, red with a key-coloured corner; and a glyph, its left half set.
struct Images {
    HBITMAP colour = nullptr;
    HBITMAP glyph = nullptr;
    Images()
    {
        const HDC screen = GetDC(nullptr);
        // The image is made compatible with the screen, so it has the display's colour depth; its
        // top-left pixel is set to the key colour.
        colour = CreateCompatibleBitmap(screen, 8, 8);
        const HDC memory = CreateCompatibleDC(screen);
        const HGDIOBJ old = SelectObject(memory, colour);
        const RECT all = {0, 0, 8, 8};
        const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(memory, &all, red);
        DeleteObject(red);
        SetPixel(memory, 0, 0, RGB(255, 0, 255));
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        // At one bit per pixel, 16 pixels make two bytes per row, which is already word-aligned as
        // CreateBitmap needs, so 8 rows take 16 bytes.
        const BYTE rows[16] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
                               0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
        glyph = CreateBitmap(16, 8, 1, 1, rows);
    }
    ~Images()
    {
        DeleteObject(colour);
        DeleteObject(glyph);
    }
};

TEST_F(ButtonTest, ABitmapPushButtonShowsOnlyItsImageAndAPushLikeOneItsImageAndCaption)
{
    const Images images;
    CCoolButton& push = Make("XXXX", BS_PUSHBUTTON | BS_BITMAP, {10, 10, 90, 50});
    push.SetBitmap(images.colour);
    const Shot pushShot(push);
    // The 8 × 8 image is centred in 80 × 40 at ((80 − 8) / 2, (40 − 8) / 2) = (36, 16). That puts
    // its keyed corner at (36, 16) and its red at (40, 20).
    EXPECT_EQ(pushShot.At(40, 20), RGB(255, 0, 0));
    EXPECT_EQ(pushShot.At(36, 16), kFace) << "the key colour lets the face through";
    EXPECT_EQ(pushShot.Count(kText), 0) << "no caption";

    CCoolButton& pushLike =
        Make("Caption", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP | BS_BOTTOM, {10, 60, 90, 110});
    pushLike.SetBitmap(images.colour);
    const Shot likeShot(pushLike);
    EXPECT_EQ(likeShot.At(40, 25), RGB(255, 0, 0));
    EXPECT_GT(likeShot.Count(kText), 0);
}

TEST_F(ButtonTest, AMonochromeImageIsAGlyphInTheStatesTextColour)
{
    const Images images;
    CCoolButton& button = Make("", BS_PUSHBUTTON | BS_BITMAP, {10, 10, 70, 40});
    button.SetBitmap(images.glyph);
    // The 16 × 8 glyph is centred in 60 × 30 at (22, 11). x + 2 falls in its set left half and x +
    // 12 in its clear right half.
    const int x = (60 - 16) / 2;
    const int y = (30 - 8) / 2;
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        EnableWindow(button, disabled ? FALSE : TRUE);
        const Shot shot(button);
        EXPECT_EQ(shot.At(x + 2, y + 3), disabled ? Colour(button, Role::kDimText) : kText);
        EXPECT_EQ(shot.At(x + 12, y + 3), kFace) << "clear bits are transparent";
    }
}

TEST_F(ButtonTest, StateImagesLoadByNameAndIdAndAMissingOneFallsBackToTheNormalImage)
{
    constexpr COLORREF kGreen = RGB(0, 200, 0);
    constexpr COLORREF kBlue = RGB(0, 0, 220);
    CCoolButton& sized = Make("", BS_PUSHBUTTON | BS_BITMAP, {10, 10, 110, 60});
    // The last argument asks the button to take the normal image's size. The client area and the
    // anchor that WM_COOL_GETANCHOR reports must both become 20 × 12, and (10, 6) is then the
    // image's centre.
    ASSERT_TRUE(sized.LoadBitmaps("BTN_NORMAL", "BTN_DOWN", nullptr, nullptr, nullptr, TRUE));
    RECT client;
    GetClientRect(sized, &client);
    EXPECT_EQ(client.right, 20);
    EXPECT_EQ(client.bottom, 12);
    CCoolAnchor anchor;
    SendMessageA(sized, WM_COOL_GETANCHOR, 0, reinterpret_cast<LPARAM>(&anchor));
    EXPECT_EQ(anchor.width, 20);
    EXPECT_EQ(anchor.height, 12);
    Repaint(sized);
    EXPECT_EQ(Shot(sized).At(10, 6), kGreen);
    // The image's left column is keyed, so the face's highlight edge shows there.
    EXPECT_EQ(Shot(sized).At(0, 6), Colour(sized, Role::kHighlight)) << "keyed column";
    sized.SetState(TRUE);
    EXPECT_EQ(Shot(sized).At(10, 6), kBlue);

    CCoolButton& byId = Make("", BS_PUSHBUTTON | BS_BITMAP, {10, 70, 110, 120});
    // Loading by number gives the same images without resizing.
    EXPECT_TRUE(byId.LoadBitmaps(301, 302));
    GetClientRect(byId, &client);
    EXPECT_EQ(client.right, 100) << "no resize asked";
    byId.SetState(TRUE);
    EXPECT_EQ(Shot(byId).At(50, 25), kBlue);

    // The button is still pressed from SetState above. With the down image missing, the load fails
    // and the pressed button shows the normal image.
    EXPECT_FALSE(byId.LoadBitmaps("BTN_NORMAL", "NO_SUCH_IMAGE"));
    Repaint(byId);
    EXPECT_EQ(Shot(byId).At(50, 25), kGreen) << "pressed without a down image";
    // With the normal image missing the load fails at once, so the existing down image is not
    // loaded either and only the face is drawn.
    EXPECT_FALSE(byId.LoadBitmaps("NO_SUCH_IMAGE", "BTN_DOWN"));
    Repaint(byId);
    EXPECT_EQ(Shot(byId).At(50, 25), kFace) << "the others are not tried";
}

TEST_F(ButtonTest, ANotifyingButtonReportsTheLeftMouseButtonToItsParent)
{
    CCoolButton& notifying = Make("Notify", BS_PUSHBUTTON | BS_NOTIFY, {10, 10, 90, 40});
    CCoolButton& plain = Make("Plain", BS_PUSHBUTTON, {10, 50, 90, 80});
    for (CCoolButton* button : {&notifying, &plain}) {
        // The parent's command log is cleared for each button, so the counts belong to that button
        // alone.
        m_parent.commands.clear();
        SendMessageA(*button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageA(*button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        const bool notifies = button == &notifying;
        SCOPED_TRACE(notifies);
        const UINT id = static_cast<UINT>(button->GetDlgCtrlID());
        // 0x201 and 0x202 are the values of WM_LBUTTONDOWN and WM_LBUTTONUP. Only the BS_NOTIFY
        // button passes them to the parent, while both buttons send BN_CLICKED.
        EXPECT_EQ(m_parent.CountOf(0x201, id), notifies ? 1 : 0);
        EXPECT_EQ(m_parent.CountOf(0x202, id), notifies ? 1 : 0);
        EXPECT_EQ(m_parent.CountOf(BN_CLICKED, id), 1);
    }
}

TEST_F(ButtonTest, HoversFocusAndSchemeChangesLeaveTheLiveGdiObjectsAsTheFirstPaintDid)
{
    CCoolButton& flat = Make("Hover me", BS_PUSHBUTTON | BS_FLAT, {10, 10, 110, 40});
    CCoolButton& check = Make("Box", BS_AUTOCHECKBOX, {10, 50, 110, 80});
    CCoolButton& lit = Make("Lit", BS_PUSHBUTTON, {10, 90, 110, 120},
                            kFlatMode | Role::kRenderReflections);
    CCoolColorButton& swatch = Make<CCoolColorButton>("", BS_PUSHBUTTON, {120, 10, 200, 40},
                                                      kFlatMode | Role::kRenderReflections);
    CCoolButton* const all[] = {&flat, &check, &lit, &swatch};
    // One paint of each button first, so objects a first paint keeps are already in the baseline.
    for (CCoolButton* button : all) {
        Shot{*button};
    }
    const int live = AfxGdiLiveObjects();
    for (int i = 0; i < 100; ++i) {
        HoverOver(flat);
        SetFocus(i % 2 == 0 ? flat.m_hWnd : lit.m_hWnd);
        check.SetCheck(i % 2);
        for (CCoolButton* button : all) {
            // Even rounds restore kFace and odd rounds set a new colour, RGB(i, 50, 90) with i
            // below 100, so every round is a real scheme change.
            SendMessageA(*button, WM_COOL_SETCOLOR, Role::kFace, i % 2 == 0 ? kFace : RGB(i, 50, 90));
            Repaint(*button);
        }
        LeaveAndTick(flat);
        // The button is painted once more after the hover ends, so the state without hover is
        // drawn too before the count is compared.
        UpdateWindow(flat);
    }
    EXPECT_EQ(AfxGdiLiveObjects(), live);
}

} // namespace
} // namespace buttontest
