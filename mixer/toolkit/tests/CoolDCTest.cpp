// CCoolDC drawn into memory bitmaps and a real window, read back pixel by pixel,
// with msimg32 and with the toolkit's own fallbacks.
#include "mixer/toolkit/CoolDC.h"

#include "mixer/toolkit/tests/Surface.h"
#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>

namespace {

using toolkittest::Surface;

// Compares channel by channel: true only when red, green and blue each differ by at most
// tolerance. The bytes promote to int, so a difference can go negative before std::abs;
// RGB(10,20,30) against RGB(13,18,30) differs by 3, 2 and 0 and passes with tolerance 3.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

::testing::AssertionResult ColourNear(COLORREF actual, COLORREF expected, int tolerance)
{
    if (Near(actual, expected, tolerance)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within "
                                         << std::dec << tolerance << " of 0x" << std::hex
                                         << expected;
}

// The outer colour of every gradient here; its red, 0x20, lies 192 below the light's 0xE0, which
// leaves room for the margin of 40 used on the centred gradient.
constexpr COLORREF kOuter = RGB(0x20, 0x40, 0x60);
constexpr COLORREF kLight = RGB(0xE0, 0xC0, 0xA0);

// Each test chooses the paths it runs; the shared state is loaded with the first
// CCoolDC, so the overrides are set while none is alive.
class CoolDCTest : public ::testing::Test {
protected:
    // Must run before the test makes any CCoolDC: if one is alive the assertion returns from Force
    // before the overrides are set.
    void Force(bool libraryMissing, int platformClass)
    {
        ASSERT_EQ(CCoolDC::LiveObjects(), 0);
        CCoolDC::SetTestOverrides({libraryMissing, platformClass});
    }
    void TearDown() override { CCoolDC::SetTestOverrides({}); }
};

// One forced configuration and what it must give: whether the library is loaded and which of the
// toolkit's own gradient and colour-key routines replace the library's.
struct PathCase {
    const char* name;
    bool libraryMissing;
    int platformClass;
    bool loaded;
    bool ownGradient;
    bool ownColourKey;
};

// Unchanged; library missing, with nothing loaded and both own routines; and the library present
// under kPlatformWin95Osr, where only the colour key falls back.
const PathCase kPaths[] = {
    {"system as it is", false, 0, true, false, false},
    {"library missing", true, 0, false, true, true},
    {"Windows 95 family", false, CCoolDC::kPlatformWin95Osr, true, false, true},
};

// LibraryLoaded keeps the first object's result through a second object's life and end, and is
// false once the live count is back to zero, on every path.
TEST_F(CoolDCTest, TheLibraryLivesFromTheFirstObjectToTheLastAndEachPathHasItsFunctions)
{
    {
        // Made before any Force, so it reports the platform as detected.
        CCoolDC probe;
        EXPECT_EQ(CCoolDC::PlatformClass(), CCoolDC::kPlatformNT) << "Wine reports the NT family";
    }
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.name);
        // Set while nothing is alive; the first CCoolDC below reads it.
        Force(c.libraryMissing, c.platformClass);
        {
            CCoolDC first;
            EXPECT_EQ(CCoolDC::LibraryLoaded(), c.loaded);
            {
                CCoolDC second;
                EXPECT_EQ(CCoolDC::LiveObjects(), 2);
            }
            EXPECT_EQ(CCoolDC::LibraryLoaded(), c.loaded);
            EXPECT_EQ(CCoolDC::UsesOwnGradient(), c.ownGradient);
            EXPECT_EQ(CCoolDC::UsesOwnColourKey(), c.ownColourKey);
        }
        EXPECT_EQ(CCoolDC::LiveObjects(), 0);
        EXPECT_FALSE(CCoolDC::LibraryLoaded());
    }
}

// With rect 10,10,90,50, x is clamped into 12..88 and y into 12..48: (-40,-5) becomes (12,12),
// (500,300) becomes (88,48), (11,49) becomes (12,48), and inside points stay.
TEST_F(CoolDCTest, ALightPointOutsideIsClampedTwoPixelsInsideAndWrittenBack)
{
    Surface surface(100, 60, RGB(0, 0, 0));
    CCoolDC dc;
    dc.Attach(surface.Dc());
    const RECT rect = {10, 10, 90, 50};
    const struct {
        POINT given;
        POINT clamped;
    } cases[] = {
        {{-40, -5}, {12, 12}},   {{500, 300}, {88, 48}}, {{11, 49}, {12, 48}},
        {{12, 48}, {12, 48}},   {{50, 30}, {50, 30}},   {{89, 20}, {88, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "given " << c.given.x << "," << c.given.y);
        for (int mode : {CCoolDC::kRadialGradient, CCoolDC::kCornerGradient}) {
            // A fresh copy for each mode, since FillGradient writes the clamped point back into
            // it.
            POINT point = c.given;
            EXPECT_TRUE(dc.FillGradient(rect, kOuter, kLight, &point, mode));
            EXPECT_EQ(point.x, c.clamped.x);
            EXPECT_EQ(point.y, c.clamped.y);
            // The light colour lies on the written-back point, so the drawing used the clamped
            // point, not the given one.
            EXPECT_TRUE(ColourNear(surface.At(point.x, point.y), kLight, 6));
        }
    }
    dc.Detach();
}

// With the light at 60,40 in a 120x80 rectangle each corner is sqrt(60*60+40*40), about 72 pixels
// away, so all four share one colour, and it is the outer one.
TEST_F(CoolDCTest, ACentredLightGivesEqualCornersAndTheCornerModeGivesOuterCorners)
{
    Surface surface(120, 80, RGB(0, 0, 0));
    CCoolDC dc;
    dc.Attach(surface.Dc());
    const RECT rect = {0, 0, 120, 80};

    POINT centre = {60, 40};
    ASSERT_TRUE(dc.FillGradient(rect, kOuter, kLight, &centre, CCoolDC::kRadialGradient));
    const COLORREF corner = surface.At(0, 0);
    EXPECT_TRUE(ColourNear(corner, kOuter, 6)) << "the corners lie a half diagonal away";
    EXPECT_TRUE(ColourNear(surface.At(119, 0), corner, 3));
    EXPECT_TRUE(ColourNear(surface.At(119, 79), corner, 3));
    EXPECT_TRUE(ColourNear(surface.At(0, 79), corner, 3));
    EXPECT_TRUE(ColourNear(surface.At(60, 40), kLight, 3));
    // A border middle is nearer the light than the corners.
    EXPECT_GT(GetRValue(surface.At(60, 0)), GetRValue(corner) + 40);

    // The light off centre at 30,20, yet every corner is the outer colour, though 119,79 is much
    // farther from the light than 0,0.
    POINT offCentre = {30, 20};
    ASSERT_TRUE(dc.FillGradient(rect, kOuter, kLight, &offCentre, CCoolDC::kCornerGradient));
    for (POINT p : {POINT{0, 0}, POINT{119, 0}, POINT{119, 79}, POINT{0, 79}}) {
        EXPECT_TRUE(ColourNear(surface.At(p.x, p.y), kOuter, 6)) << p.x << "," << p.y;
    }
    EXPECT_TRUE(ColourNear(surface.At(30, 20), kLight, 3));
    dc.Detach();
}

// With no point the light is expected at width/16+1, height/16+1: here 160/16+1 = 11 and 64/16+1 =
// 5.
TEST_F(CoolDCTest, WithoutALightPointTheLightSitsNearTheTopLeft)
{
    Surface surface(160, 64, RGB(0, 0, 0));
    CCoolDC dc;
    dc.Attach(surface.Dc());
    ASSERT_TRUE(dc.FillGradient({0, 0, 160, 64}, kOuter, kLight, nullptr,
                                CCoolDC::kRadialGradient));
    EXPECT_TRUE(ColourNear(surface.At(160 / 16 + 1, 64 / 16 + 1), kLight, 3));
    EXPECT_TRUE(ColourNear(surface.At(159, 63), kOuter, 3)) << "the far corner is the outer colour";
    dc.Detach();
}

// Zero width, zero height, and both sides inverted, on every path: each returns false before the
// light point is clamped and before anything is drawn.
TEST_F(CoolDCTest, AnEmptyRectangleDrawsNothingAndReturnsZero)
{
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.name);
        Force(c.libraryMissing, c.platformClass);
        // RGB(1,2,3) lies outside the range between kOuter and kLight, so any drawing would show
        // at 10,10.
        Surface surface(20, 20, RGB(1, 2, 3));
        CCoolDC dc;
        dc.Attach(surface.Dc());
        POINT point = {-50, -50};
        for (RECT rect : {RECT{5, 5, 5, 15}, RECT{5, 5, 15, 5}, RECT{15, 15, 5, 5}}) {
            EXPECT_FALSE(dc.FillGradient(rect, kOuter, kLight, &point, 0));
        }
        EXPECT_EQ(point.x, -50) << "the light point is untouched";
        EXPECT_EQ(surface.At(10, 10), RGB(1, 2, 3));
        dc.Detach();
    }
}

// With the library forced missing the point is ignored: rows run from the outer colour at row 0 to
// the light at row 20, the middle of 40, and back toward the outer colour.
TEST_F(CoolDCTest, WithoutTheLibraryFillGradientDrawsAHorizontalLightBand)
{
    Force(true, 0);
    // One row taller than the rectangle, so row 40 can show nothing is drawn past its bottom.
    Surface surface(40, 41, RGB(0, 0, 0));
    CCoolDC dc;
    dc.Attach(surface.Dc());
    POINT point = {-9, -9};
    ASSERT_TRUE(dc.FillGradient({0, 0, 40, 40}, kOuter, kLight, &point,
                                CCoolDC::kRadialGradient));
    EXPECT_EQ(point.x, -9) << "the light point is ignored, not clamped";
    for (int x : {0, 20, 39}) {
        EXPECT_EQ(surface.At(x, 0), kOuter);
        EXPECT_EQ(surface.At(x, 20), kLight);
    }
    for (int y = 1; y < 20; ++y) {
        EXPECT_GE(GetRValue(surface.At(0, y)), GetRValue(surface.At(0, y - 1)));
    }
    for (int y = 21; y < 40; ++y) {
        EXPECT_LE(GetRValue(surface.At(0, y)), GetRValue(surface.At(0, y - 1)));
    }
    EXPECT_TRUE(ColourNear(surface.At(0, 39), kOuter, 12));
    EXPECT_EQ(surface.At(0, 40), RGB(0, 0, 0)) << "nothing below the rectangle";
    dc.Detach();
}

// TRIVERTEX channels are 16-bit and the pixels carry their high byte, 0x1000 giving 0x10. The
// first rectangle covers x 2..13 on row 3 alone, and this one-row vertical fill gets the first
// vertex's colour throughout.
TEST_F(CoolDCTest, TheOwnRectangleGradientStepsByMulDivAndFillsAOneRowRectangleWithTheFirstColour)
{
    Force(true, 0);
    Surface surface(16, 16, RGB(9, 9, 9));
    CCoolDC dc;
    dc.Attach(surface.Dc());

    TRIVERTEX row[2] = {{2, 3, 0x1000, 0x2000, 0x3000, 0}, {14, 4, 0xF000, 0xE000, 0xD000, 0}};
    GRADIENT_RECT mesh = {0, 1};
    ASSERT_TRUE(dc.GradientFill(row, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
    for (int x = 2; x < 14; ++x) {
        EXPECT_EQ(surface.At(x, 3), RGB(0x10, 0x20, 0x30)) << x;
    }
    EXPECT_EQ(surface.At(2, 4), RGB(9, 9, 9));

    // Inverted corners, columns left to right: colour = first + (second - first) * x / 10.
    TRIVERTEX columns[2] = {{10, 12, 0x0000, 0x6400, 0, 0}, {0, 8, 0x6400, 0x0000, 0, 0}};
    // Vertices at x 10 and 0 give columns 0..9, with the first vertex's colour at the left: at x =
    // 3 red is MulDiv(100,3,10) = 30 and green 100 - 30 = 70, 100 being the high byte of 0x6400.
    ASSERT_TRUE(dc.GradientFill(columns, 2, &mesh, 1, GRADIENT_FILL_RECT_H));
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(surface.At(x, 10), RGB(MulDiv(100, x, 10), 100 - MulDiv(100, x, 10), 0)) << x;
    }

    // Index 2 lies past the two vertices, and a count of 1 leaves index 1 out too; both calls are
    // refused.
    GRADIENT_RECT outside = {0, 2};
    EXPECT_FALSE(dc.GradientFill(row, 2, &outside, 1, GRADIENT_FILL_RECT_V));
    EXPECT_FALSE(dc.GradientFill(row, 1, &mesh, 1, GRADIENT_FILL_RECT_V));
    GRADIENT_TRIANGLE triangle = {0, 1, 0};
    EXPECT_TRUE(dc.GradientFill(row, 2, &triangle, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(surface.At(15, 15), RGB(9, 9, 9));
    dc.Detach();
}

// A 12x8 source: a key-coloured frame of 2 pixels round a red face, one green dot.
void DrawKeyedSource(const Surface& source, COLORREF key)
{
    // Fill takes right and bottom as exclusive: the face covers x 2..9 and y 2..5, and the green
    // dot is the single pixel 5,3.
    source.Fill({0, 0, 12, 8}, key);
    source.Fill({2, 2, 10, 6}, RGB(200, 0, 0));
    source.Fill({5, 3, 6, 4}, RGB(0, 200, 0));
}

TEST_F(CoolDCTest, TheColourKeyedCopyLeavesKeyPixelsOnEveryPath)
{
    constexpr COLORREF kKey = RGB(255, 0, 255);
    constexpr COLORREF kBehind = RGB(0, 0, 90);
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.name);
        Force(c.libraryMissing, c.platformClass);
        Surface source(12, 8, 0);
        DrawKeyedSource(source, kKey);
        Surface dest(32, 32, kBehind);
        CCoolDC dc;
        dc.Attach(dest.Dc());
        // The source's lower right part (from 1,1) onto 20,20.
        const int liveBefore = AfxGdiLiveObjects();
        // Both areas are 11x7, so destination x,y reads source x-19,y-19: 20,20 reads the
        // key-coloured 1,1 and keeps the background, 24,22 reads the green dot at 5,3.
        ASSERT_TRUE(dc.TransparentBlt(20, 20, 11, 7, source.Dc(), 1, 1, 11, 7, kKey));
        EXPECT_EQ(AfxGdiLiveObjects(), liveBefore) << "the mask routine's scratch is freed";
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 20 && x < 31 && y >= 20 && y < 27;
                const COLORREF expected =
                    inside && source.At(x - 19, y - 19) != kKey ? source.At(x - 19, y - 19)
                                                                 : kBehind;
                ASSERT_EQ(dest.At(x, y), expected) << x << "," << y;
            }
        }
        dc.Detach();
    }
}

// A fresh CreateCompatibleDC context holds only its default one-pixel monochrome bitmap;
// TransparentBlt must refuse it and leave the destination as it was.
TEST_F(CoolDCTest, TheMaskRoutineRefusesASourceWithoutABitmapAndDrawsNothing)
{
    Force(false, CCoolDC::kPlatformWin95);
    Surface dest(16, 16, RGB(7, 7, 7));
    const HDC bare = CreateCompatibleDC(nullptr);
    CCoolDC dc;
    dc.Attach(dest.Dc());
    EXPECT_FALSE(dc.TransparentBlt(0, 0, 16, 16, bare, 0, 0, 16, 16, RGB(0, 0, 0)));
    EXPECT_EQ(dest.At(0, 0), RGB(7, 7, 7));
    EXPECT_EQ(dest.At(15, 15), RGB(7, 7, 7));
    dc.Detach();
    DeleteDC(bare);
}

// Constant alpha 128 with the library mixes (200,100,0) into (0,100,200) at about half each,
// giving (100,100,100) within 2; without it the source is copied. 3,3 and 12,12 lie just outside
// the 4..11 square.
TEST_F(CoolDCTest, TheBlendMixesWithTheLibraryAndCopiesWithoutIt)
{
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.name);
        Force(c.libraryMissing, c.platformClass);
        Surface source(8, 8, RGB(200, 100, 0));
        Surface dest(16, 16, RGB(0, 100, 200));
        CCoolDC dc;
        dc.Attach(dest.Dc());
        ASSERT_TRUE(dc.AlphaBlend(4, 4, 8, 8, source.Dc(), 0, 0, 8, 8, 0, 128));
        const COLORREF expected = c.libraryMissing ? RGB(200, 100, 0) : RGB(100, 100, 100);
        EXPECT_TRUE(ColourNear(dest.At(4, 4), expected, 2));
        EXPECT_TRUE(ColourNear(dest.At(11, 11), expected, 2));
        EXPECT_EQ(dest.At(3, 3), RGB(0, 100, 200));
        EXPECT_EQ(dest.At(12, 12), RGB(0, 100, 200));
        dc.Detach();
    }
}

// A real window painted through BeginWindowPaint, read back from the display.
constexpr int kWindowWidth = 200;
// Written by the window procedure, which has no other way to hand the test its count: the change
// in live device contexts across BeginWindowPaint.
int g_contextsDuringPaint = 0;
constexpr int kWindowHeight = 100;

// Every message but WM_PAINT goes to DefWindowProcA; WM_PAINT is answered through CCoolDC alone,
// with a radial gradient lit at the window's centre.
LRESULT CALLBACK PaintWithLight(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    CCoolDC dc;
    const int contextsBefore = AfxGdiLiveObjects(AfxGdiKind::DC);
    dc.BeginWindowPaint(window);
    g_contextsDuringPaint = AfxGdiLiveObjects(AfxGdiKind::DC) - contextsBefore;
    POINT centre = {kWindowWidth / 2, kWindowHeight / 2};
    dc.FillGradient({0, 0, kWindowWidth, kWindowHeight}, kOuter, kLight, &centre,
                    CCoolDC::kRadialGradient);
    dc.EndWindowPaint();
    return 0;
}

// Top-most so no other window covers the pixels read back; UpdateWindow sends WM_PAINT straight to
// the procedure, and the loop dispatches whatever else is queued.
TEST_F(CoolDCTest, AWindowPaintedThroughItShowsTheGradientOnTheDisplay)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = PaintWithLight;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Krv5CoolDCProbe";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    const HWND window =
        CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "light", WS_POPUP | WS_VISIBLE,
                        60, 60, kWindowWidth, kWindowHeight, nullptr, nullptr,
                        windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }

    Surface capture(kWindowWidth, kWindowHeight, 0);
    const HDC windowDc = GetDC(window);
    BitBlt(capture.Dc(), 0, 0, kWindowWidth, kWindowHeight, windowDc, 0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
    DestroyWindow(window);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);

    const COLORREF corner = capture.At(0, 0);
    EXPECT_TRUE(ColourNear(corner, kOuter, 6));
    EXPECT_TRUE(ColourNear(capture.At(kWindowWidth - 1, kWindowHeight - 1), corner, 3));
    EXPECT_TRUE(ColourNear(capture.At(kWindowWidth / 2, kWindowHeight / 2), kLight, 3));
    EXPECT_EQ(CCoolDC::LiveObjects(), 0) << "the paint's context is gone with the paint";
    EXPECT_EQ(g_contextsDuringPaint, 1) << "the paint's context counts while it is held";
    EXPECT_EQ(AfxGdiLiveObjects(AfxGdiKind::DC), 0);
}

} // namespace
