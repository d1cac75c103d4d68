// The skinned static in a real window: the three looks and their text colours, the
// scroll estimate and the pointer scroll, raised text, group-box captions, bitmaps,
// and a text change repainted once in the skin.
#include "mixer/toolkit/CoolStatic.h"
#include "mixer/toolkit/tests/ControlHost.h"

#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Scheme = CCoolColorScheme;
using toolkittest::Capture;
using toolkittest::ControlHost;
using toolkittest::CountColour;
using toolkittest::Pump;
using toolkittest::Surface;

// This is the render mode Make sends to each new control through WM_COOL_SETRENDERMODE unless a
// test passes another one.
constexpr DWORD kFlat = Scheme::kRenderDerive;

// Counts its cache drops and its paints.
class ProbeStatic : public CCoolStatic {
public:
    // Each call is counted before the base class handles it, so a test can tell whether a step
    // rebuilt the scheme-dependent state or kept it.
    void OnSchemeChanged() override
    {
        ++drops;
        CCoolStatic::OnSchemeChanged();
    }
    int drops = 0;
    int paints = 0;

protected:
    // WM_PAINT is counted as it arrives, before the base class paints. Make zeroes the counter
    // after its own redraw.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        paints += message == WM_PAINT ? 1 : 0;
        return CCoolStatic::WindowProc(message, wParam, lParam);
    }
};

// The first and the last pixel (in reading order) that differ from the background.
struct Extent {
    // The value -1 means no ink was found, so callers check first.x before using either point.
    POINT first = {-1, -1};
    POINT last = {-1, -1};
};
// The scan runs row by row, left to right. That makes first the topmost ink pixel, leftmost within
// its row, and last the bottom row's rightmost ink pixel.
Extent InkExtent(const Surface& shot, RECT area, COLORREF background)
{
    Extent extent;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (shot.At(x, y) != background) {
                if (extent.first.x < 0) {
                    extent.first = {x, y};
                }
                extent.last = {x, y};
            }
        }
    }
    return extent;
}

// The columns that hold ink of one colour.
std::pair<int, int> ColumnsOf(const Surface& shot, RECT area, COLORREF colour)
{
    // left starts at area.right and right starts at -1. If no pixel has the colour, the pair comes
    // back inverted, with right less than left.
    int left = area.right;
    int right = -1;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (shot.At(x, y) == colour) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

class CoolStaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts the pointer on the same fixed spot before every test. The scroll test returns it
        // there before the move that ends its scroll.
        SetCursorPos(1270, 1010);
        // m_font is built at construction, so it is already counted here. It is only deleted after
        // TearDown's comparison, which keeps the two counts alike.
        m_liveBefore = AfxGdiLiveObjects();
    }
    void TearDown() override
    {
        // Destroys every static first, then pumps so pending messages run, and only after that
        // compares live GDI objects with the count taken in SetUp.
        for (auto& control : m_statics) {
            control->DestroyWindow();
        }
        m_statics.clear();
        Pump();
        EXPECT_EQ(AfxGdiLiveObjects(), m_liveBefore) << "every GDI object the statics made is gone";
        DeleteObject(m_font);
    }

    // Creates a native window of the given class and subclasses it with a ProbeStatic. It then
    // sets the shared font and the render mode, and paints once. Each control is held by a
    // unique_ptr, so the reference returned here stays valid while m_statics grows.
    ProbeStatic& Make(const char* text, DWORD style, RECT place, DWORD renderMode = kFlat,
                      HWND parent = nullptr, const char* windowClass = "STATIC")
    {
        m_statics.push_back(std::make_unique<ProbeStatic>());
        ProbeStatic& control = *m_statics.back();
        const HWND window = CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style,
                                            place.left, place.top, place.right - place.left,
                                            place.bottom - place.top,
                                            parent != nullptr ? parent : m_host.Window(), nullptr,
                                            nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(control.SubclassWindow(window));
        control.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        control.SendMessage(WM_COOL_SETRENDERMODE, 0, renderMode);
        Redraw(control);
        // Zeroing after the first paint means a test sees only the paints and scheme drops caused
        // by its own steps.
        control.drops = control.paints = 0;
        return control;
    }

    // Invalidates the window with erase, paints it at once with UpdateWindow, then pumps whatever
    // that left queued.
    static void Redraw(HWND window)
    {
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        Pump();
    }

    // Takes the client area less 2 pixels on each side. Probes then stay off the frame lines that
    // lie on the outer pixels.
    static CRect Inside(HWND window)
    {
        CRect client;
        GetClientRect(window, &client);
        client.DeflateRect(2, 2);
        return client;
    }

    // Reads the colour from the control's own scheme, so expectations follow whatever that scheme
    // holds rather than fixed RGB values.
    static COLORREF Colour(const CCoolStatic& control, int role) { return control.Scheme().Color(role); }

    ControlHost m_host{360, 260};
    HFONT m_font = toolkittest::CreateCrispFont();
    std::vector<std::unique_ptr<ProbeStatic>> m_statics;
    int m_liveBefore = 0;
};

TEST_F(CoolStaticTest, ANewStaticIsTheLuminanceLookWithItsTextColours)
{
    ProbeStatic& label = Make("Level", SS_LEFT, {10, 10, 130, 34});
    EXPECT_EQ(label.Scheme().Style(), CCoolStatic::kLuminanceStyle);
    const CRect inside = Inside(label);
    auto shot = Capture(label);
    // Probes near the inner bottom right corner, clear of the short text, where only the
    // background shows.
    EXPECT_EQ(shot->At(inside.right - 2, inside.bottom - 2), Colour(label, Scheme::kLuminance));
    // The control is 120 pixels wide: column 0 carries the highlight edge and column 119 the
    // shadow edge.
    EXPECT_EQ(shot->At(0, 10), Colour(label, Scheme::kHighlight)) << "raised frame";
    EXPECT_EQ(shot->At(119, 10), Colour(label, Scheme::kShadow)) << "raised frame";
    EXPECT_GT(CountColour(*shot, inside, Colour(label, Scheme::kBrightLuminance)), 10);

    // Disabling has to cause exactly one repaint. The disabled look swaps roles: the background
    // goes dark, the text takes the old background colour, and no bright ink is left.
    EnableWindow(label, FALSE);
    Pump();
    EXPECT_EQ(label.paints, 1);
    shot = Capture(label);
    EXPECT_EQ(shot->At(inside.right - 2, inside.bottom - 2), Colour(label, Scheme::kDarkLuminance));
    EXPECT_GT(CountColour(*shot, inside, Colour(label, Scheme::kLuminance)), 10) << "disabled text";
    EXPECT_EQ(CountColour(*shot, inside, Colour(label, Scheme::kBrightLuminance)), 0);
}

TEST_F(CoolStaticTest, StylesAreTakenOnlyWhenNewAndKnownAndChooseTheLook)
{
    ProbeStatic& label = Make("", SS_LEFT, {10, 10, 130, 34});
    const POINT probe = {60, 12};
    struct Case {
        int style;
        BOOL answer;
        int drops;
        COLORREF background;
    };
    // drops accumulates across cases. Style 1 is already in force and style 3 is refused, so
    // neither drops anything. The changes to 0 and then 2 add one drop each.
    const Case cases[] = {
        {1, TRUE, 0, Colour(label, Scheme::kLuminance)}, // a new static's own style: nothing dropped
        {3, FALSE, 0, Colour(label, Scheme::kLuminance)},
        {0, TRUE, 1, Colour(label, Scheme::kFace)},
        {2, TRUE, 2, ControlHost::kPicture}, // the parent's background under it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(label.SetStyle(c.style), c.answer);
        EXPECT_EQ(label.drops, c.drops);
        Redraw(label);
        EXPECT_EQ(Capture(label)->At(probe.x, probe.y), c.background);
    }
}

TEST_F(CoolStaticTest, ATextTooTallForTheControlByTheEstimateSetsScrollMode)
{
    struct Estimate {
        SIZE text;
        int available;
        int height;
    };
    // The cases match lines = text width / available + 1, at 13 pixels per line. 250 / 96 + 1
    // gives 3 lines, 39 pixels. 96 / 96 + 1 gives 2 lines, so a text exactly as wide as the space
    // counts as wrapping. With 0 available the width is divided as if by 1: 41 lines, 533 pixels.
    const Estimate estimates[] = {{{250, 13}, 96, 39}, {{95, 13}, 96, 13}, {{96, 13}, 96, 26},
                                  {{40, 13}, 0, 533}};
    for (const Estimate& e : estimates) {
        EXPECT_EQ(CCoolStatic::EstimateWrappedHeight(e.text, e.available), e.height)
            << e.text.cx << " in " << e.available;
    }

    // The same rule on a real text: the control just as tall as the estimate keeps
    // still, one pixel less scrolls.
    const char* text = "The quick brown fox jumps over the lazy dog";
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(screen, m_font);
    RECT measured = {};
    DrawTextA(screen, text, -1, &measured, DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // The text has to be wider than the 96 available pixels, or the estimate is a single line and
    // the two heights below prove nothing.
    ASSERT_GT(measured.right, 96);
    const int estimate = CCoolStatic::EstimateWrappedHeight({measured.right, measured.bottom}, 96);
    // The control is 100 wide for 96 pixels of text width, and it fits at the estimate plus 4 in
    // height but scrolls at plus 3.
    EXPECT_FALSE(Make(text, SS_LEFT, {10, 10, 110, 10 + estimate + 4}).IsScrollMode());
    EXPECT_TRUE(Make(text, SS_LEFT, {120, 10, 220, 10 + estimate + 3}).IsScrollMode());
}

TEST_F(CoolStaticTest, RaisedTextIsDrawnThreeTimesAtItsOffsets)
{
    ProbeStatic& plain = Make("T", SS_LEFT, {10, 10, 60, 40});
    ProbeStatic& raised =
        Make("T", SS_LEFT, {80, 10, 130, 40}, kFlat | Scheme::kRenderRaisedText);
    const CRect inside = Inside(plain);
    const COLORREF background = Colour(plain, Scheme::kLuminance);
    // The plain control has the same size and text as the raised one, so its ink positions tell
    // where the raised text's own copy would fall in the same client coordinates.
    const Extent ink = InkExtent(*Capture(plain), inside, background);
    ASSERT_GE(ink.first.x, 0);
    const auto shot = Capture(raised);
    EXPECT_EQ(shot->At(ink.first.x, ink.first.y), Colour(raised, Scheme::kShadow)) << "colour 2 in place";
    EXPECT_EQ(shot->At(ink.first.x + 1, ink.first.y + 1), Colour(raised, Scheme::kBrightLuminance))
        << "the text one pixel right and down";
    EXPECT_EQ(shot->At(ink.last.x + 2, ink.last.y + 2), Colour(raised, Scheme::kHighlight))
        << "colour 1 two pixels right and down";
}

TEST_F(CoolStaticTest, AGroupBoxPutsItsCaptionByItsStyleBits)
{
    const int width = 200;
    struct Case {
        const char* windowClass;
        DWORD style;
        int left, right; // where the caption's ink must lie
        bool doubleFrame;
    };
    // The caption "Group" measures about 40 pixels: left from 2, right up to width - 2.
    const Case cases[] = {
        {"BUTTON", BS_GROUPBOX, 2, 60, false},
        {"STATIC", CCoolStatic::kGroupBoxKind | CCoolStatic::kCaptionRight, width - 60, width - 2, false},
        {"STATIC", CCoolStatic::kGroupBoxKind | CCoolStatic::kCentred | CCoolStatic::kDoubleFrame,
         width / 2 - 35, width / 2 + 35, true},
    };
    // Each box is 60 pixels tall and placed 70 below the previous one, so the three windows never
    // overlap on the host.
    int top = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ProbeStatic& box = Make("Group", c.style, {10, top, 10 + width, top + 60}, kFlat, nullptr,
                                c.windowClass);
        top += 70;
        const auto shot = Capture(box);
        // Only the top 30 rows are scanned, where the caption sits, so the frame lines further
        // down cannot widen the found columns.
        const auto [left, right] = ColumnsOf(*shot, {0, 0, width, 30}, Colour(box, Scheme::kText));
        EXPECT_GE(left, c.left);
        EXPECT_LE(right, c.right);
        EXPECT_GT(right - left, 20);
        const auto [dimLeft, dimRight] = ColumnsOf(*shot, {0, 0, width, 30}, Colour(box, Scheme::kDimText));
        EXPECT_EQ(dimRight, right + 1) << "the caption's shadow one pixel right";
        EXPECT_EQ(shot->At(0, 40), Colour(box, Scheme::kShadow));
        EXPECT_EQ(shot->At(width - 1, 40), Colour(box, Scheme::kHighlight));
        // Column 1 shows a second highlight line only with a double frame. Otherwise the host's
        // erase colour shows through, because the box does not fill its interior.
        EXPECT_EQ(shot->At(1, 40), c.doubleFrame ? Colour(box, Scheme::kHighlight) : ControlHost::kErase)
            << "the inside is not painted";
    }
}

TEST_F(CoolStaticTest, ABitmapStaticLeavesOutItsTransparentColour)
{
    const HDC screen = GetDC(nullptr);
    const HBITMAP picture = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    {
        // The source surface starts entirely in the key colour, with a red square at 5..15. Only
        // the square should survive the copy into the control.
        const Surface source(20, 20, CCoolStatic::kDefaultTransparentColor);
        source.Fill({5, 5, 15, 15}, RGB(200, 0, 0));
        const HDC memory = CreateCompatibleDC(source.Dc());
        const HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(memory, 0, 0, 20, 20, source.Dc(), 0, 0, SRCCOPY);
        // The original bitmap is selected back before the memory DC is deleted. That frees picture
        // from the DC, so it can be handed to the control.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ProbeStatic& image = Make("", SS_BITMAP, {10, 10, 30, 30});
    image.SetStyle(CCoolStatic::kTransparentStyle);
    image.SetBitmap(picture);
    Redraw(image);
    const auto shot = Capture(image);
    // The control sits at 10,10 and is 20 pixels square. Its client point 10,10 is inside the red
    // square, and 1,1 is on the key colour.
    EXPECT_EQ(shot->At(10, 10), RGB(200, 0, 0));
    EXPECT_EQ(shot->At(1, 1), ControlHost::kPicture) << "the key shows the parent's background";
    // The window is destroyed before the bitmap is deleted, so both are gone before TearDown
    // compares the GDI object count.
    image.DestroyWindow();
    DeleteObject(picture);
}

TEST_F(CoolStaticTest, ANewTextIsPaintedOnceInTheSkinWithoutTheNativeLook)
{
    ProbeStatic& label = Make("before", SS_LEFT, {10, 10, 130, 34});
    const COLORREF native = GetSysColor(COLOR_BTNFACE);
    label.SetWindowText("after, longer");
    // The capture is taken before any pump, so it checks the state directly after SetWindowText,
    // before pending paints are handled.
    EXPECT_EQ(CountColour(*Capture(label), Inside(label), native), 0) << "no flash of the native look";
    Pump();
    EXPECT_EQ(label.paints, 1);
    const auto shot = Capture(label);
    EXPECT_EQ(CountColour(*shot, Inside(label), native), 0);
    EXPECT_GT(CountColour(*shot, Inside(label), Colour(label, Scheme::kBrightLuminance)), 30);
    EXPECT_EQ(label.drops, 0) << "the backgrounds are kept";
}

TEST_F(CoolStaticTest, ThePointerScrollsALongLabelAndLeavingPutsItBack)
{
    ProbeStatic& label =
        Make("A label far too long for its place, scrolled by the pointer over it", SS_LEFT,
             {10, 10, 110, 40});
    ASSERT_TRUE(label.IsScrollMode());
    // A plain static window answers HTTRANSPARENT to hit tests. A scrolling label has to answer
    // HTCLIENT, or the pointer messages that drive its scroll would go past it.
    EXPECT_EQ(label.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(130, 125)), HTCLIENT)
        << "a scrolling label sees the pointer";
    const auto still = Capture(label);

    RECT place;
    GetWindowRect(label, &place);
    SetCursorPos(place.left + 50, place.top + 27);
    label.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 27));
    // The control is 30 pixels tall, so 15 is its middle. A pointer at y 27 gives (27 - 15) * 8 /
    // 30 = 96 / 30, which is 3 in integer division.
    EXPECT_EQ(label.ScrollSpeed(), (27 - 15) * 8 / 30);
    EXPECT_EQ(GetCapture(), label.GetSafeHwnd());
    for (int tick = 0; tick < 3; ++tick) {
        label.SendMessage(WM_TIMER, CCoolStatic::kScrollTimerId, 0);
        Pump();
    }
    // Three timer ticks at speed 3 move the text 9 pixels.
    EXPECT_EQ(label.ScrollOffset(), 3 * 3);
    const auto scrolled = Capture(label);
    const CRect inside = Inside(label);
    const COLORREF ink = Colour(label, Scheme::kBrightLuminance);
    EXPECT_NE(InkExtent(*scrolled, inside, Colour(label, Scheme::kLuminance)).first.y,
              InkExtent(*still, inside, Colour(label, Scheme::kLuminance)).first.y);
    EXPECT_GT(CountColour(*scrolled, inside, ink), 10);

    // Far past its end the text comes in again from below.
    for (int tick = 0; tick < 40; ++tick) {
        label.SendMessage(WM_TIMER, CCoolStatic::kScrollTimerId, 0);
        Pump();
    }
    // Forty-three ticks at speed 3 would reach 129 without wrapping, so an offset below 40 shows
    // the text has wrapped round.
    EXPECT_LT(label.ScrollOffset(), 40);

    SetCursorPos(1270, 1010);
    // y 60 lies below the 30-pixel control. Leaving it resets the offset and releases the mouse
    // capture.
    label.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
    EXPECT_EQ(label.ScrollOffset(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    label.SendMessage(WM_TIMER, CCoolStatic::kScrollTimerId, 0);
    EXPECT_EQ(label.ScrollOffset(), 0) << "a stopped label ignores a late tick";
    Pump();
    const COLORREF background = Colour(label, Scheme::kLuminance);
    const Extent back = InkExtent(*Capture(label), inside, background);
    const Extent before = InkExtent(*still, inside, background);
    EXPECT_EQ(back.first.x, before.first.x);
    EXPECT_EQ(back.first.y, before.first.y);
}

TEST_F(CoolStaticTest, SchemeChangesPassOnToTheStaticsOwnChildren)
{
    ProbeStatic& strip = Make("", SS_LEFT, {10, 10, 210, 110});
    // inner is created as a child of strip, not of the host, so it only gets the scheme messages
    // that strip passes on.
    ProbeStatic& inner = Make("", SS_LEFT, {10, 10, 60, 40}, kFlat, strip);
    EXPECT_EQ(strip.SendMessage(WM_COOL_SETCOLOR, Scheme::kLuminance, RGB(1, 2, 3)), 1);
    EXPECT_EQ(Colour(inner, Scheme::kLuminance), RGB(1, 2, 3));
    EXPECT_EQ(strip.SendMessage(WM_COOL_SETRENDERMODE, 0, Scheme::kRenderRaisedText), 1);
    EXPECT_TRUE(inner.Scheme().Has(Scheme::kRaisedText));
    // picture is preset to a non-null value, so the later check shows that the call itself wrote
    // nullptr.
    CCoolBitmap* picture = reinterpret_cast<CCoolBitmap*>(1);
    RECT rect = {};
    EXPECT_EQ(strip.SendMessage(WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&picture)), 0);
    EXPECT_EQ(strip.SendMessage(WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(&rect)), 0);
    EXPECT_EQ(picture, nullptr);
}

} // namespace
