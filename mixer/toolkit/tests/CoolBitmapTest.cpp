// CCoolBitmap drawn into memory surfaces and read back by pixels, on the NT path
// (owns its handle) and on the kept-pixel path of the other family.
#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolDC.h"

#include "mixer/toolkit/tests/Surface.h"
#include "platform/mfc/GdiLiveObjects.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using toolkittest::Surface;

constexpr COLORREF kLeft = RGB(200, 40, 40);
constexpr COLORREF kRight = RGB(40, 40, 200);
constexpr COLORREF kBackground = RGB(9, 9, 9);

// A screen-compatible 8 × 4 bitmap: left half kLeft, right half kRight.
void Paint(CCoolBitmap& bitmap)
{
    const HDC screen = GetDC(nullptr);
    ASSERT_TRUE(bitmap.CreateCompatible(screen, 8, 4));
    ReleaseDC(nullptr, screen);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap.Handle());
    for (const auto& [rect, colour] : {std::pair{RECT{0, 0, 4, 4}, kLeft},
                                       std::pair{RECT{4, 0, 8, 4}, kRight}}) {
        const HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

class CoolBitmapTest : public ::testing::Test {
protected:
    void TearDown() override { CCoolBitmap::SetTestFamily(0); }
};

TEST_F(CoolBitmapTest, OutsideNtTheHandleIsGivenUpAfterEachDrawAndThePixelsComeBack)
{
    CCoolBitmap::SetTestFamily(2);
    CCoolBitmap bitmap;
    Paint(bitmap);
    Surface target(20, 10, kBackground);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(bitmap.Draw(target.Dc(), 2 + round * 10, 3));
        EXPECT_FALSE(bitmap.HasHandle());
        EXPECT_TRUE(bitmap.HasKeptPixels());
        EXPECT_EQ(bitmap.Width(), 8);
        EXPECT_EQ(bitmap.Height(), 4);
        const int x = 2 + round * 10;
        EXPECT_EQ(target.At(x, 3), kLeft);
        EXPECT_EQ(target.At(x + 3, 6), kLeft);
        EXPECT_EQ(target.At(x + 4, 3), kRight);
        EXPECT_EQ(target.At(x + 7, 6), kRight);
        EXPECT_EQ(target.At(x + 8, 3), kBackground);
        EXPECT_EQ(target.At(x, 7), kBackground);
    }
    // The kept pixels make the handle again on demand.
    EXPECT_NE(bitmap.Handle(), nullptr);
    bitmap.Free();
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_FALSE(bitmap.Draw(target.Dc(), 0, 0));
}

TEST_F(CoolBitmapTest, ARefreshingReleaseKeepsWhatWasDrawnIntoTheRemadeHandle)
{
    CCoolBitmap::SetTestFamily(2);
    CCoolBitmap bitmap;
    Paint(bitmap);
    bitmap.Release(false);
    ASSERT_TRUE(bitmap.HasKeptPixels());
    // Draw into the remade handle, then release with and without refresh.
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh);
        const HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, bitmap.Handle());
        const RECT all = {0, 0, 8, 4};
        const HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &all, green);
        DeleteObject(green);
        SelectObject(dc, old);
        DeleteDC(dc);
        bitmap.Release(refresh);
        Surface target(8, 4, kBackground);
        ASSERT_TRUE(bitmap.Draw(target.Dc(), 0, 0));
        EXPECT_EQ(target.At(0, 0), refresh ? RGB(0, 255, 0) : kLeft);
    }
}

TEST_F(CoolBitmapTest, KeptOrOnNtTheHandleStays)
{
    struct Case {
        const char* name;
        int family;
        bool keep;
    };
    for (const Case& c : {Case{"NT", 1, false}, Case{"kept", 2, true}}) {
        SCOPED_TRACE(c.name);
        CCoolBitmap::SetTestFamily(c.family);
        CCoolBitmap bitmap(c.keep);
        Paint(bitmap);
        Surface target(8, 4, kBackground);
        ASSERT_TRUE(bitmap.Draw(target.Dc(), 0, 0));
        EXPECT_TRUE(bitmap.HasHandle());
        EXPECT_FALSE(bitmap.HasKeptPixels());
        EXPECT_EQ(target.At(7, 3), kRight);
    }
}

TEST_F(CoolBitmapTest, PartialStretchedKeyedAndBlendedDrawsOnTheKeptPixelPath)
{
    CCoolBitmap::SetTestFamily(2);
    CCoolBitmap bitmap;
    Paint(bitmap);
    {
        // Source right half, 1:1: zero source height becomes the bitmap's height.
        Surface target(8, 4, kBackground);
        ASSERT_TRUE(bitmap.Draw(target.Dc(), 0, 0, 4, 4, 4, 0, 4, 0));
        EXPECT_EQ(target.At(0, 0), kRight);
        EXPECT_EQ(target.At(3, 3), kRight);
        EXPECT_EQ(target.At(4, 0), kBackground);
    }
    {
        // Zero sizes mean the rest of the bitmap from the source offset, 1:1 wherever
        // it is drawn: rows 2 and 3 of the whole width, at (5, 1).
        Surface target(16, 8, kBackground);
        ASSERT_TRUE(bitmap.Draw(target.Dc(), 5, 1, 0, 0, 0, 2, 0, 0));
        EXPECT_EQ(target.At(5, 1), kLeft);
        EXPECT_EQ(target.At(12, 2), kRight);
        EXPECT_EQ(target.At(13, 1), kBackground);
        EXPECT_EQ(target.At(5, 3), kBackground);
    }
    {
        // The whole bitmap stretched to twice its size.
        Surface target(16, 8, kBackground);
        ASSERT_TRUE(bitmap.Draw(target.Dc(), RECT{0, 0, 16, 8}, RECT{0, 0, 8, 4}));
        EXPECT_EQ(target.At(7, 7), kLeft);
        EXPECT_EQ(target.At(8, 0), kRight);
        EXPECT_EQ(target.At(15, 7), kRight);
    }
    {
        Surface target(8, 4, kBackground);
        ASSERT_TRUE(bitmap.DrawKeyed(target.Dc(), 0, 0, kLeft));
        EXPECT_EQ(target.At(0, 0), kBackground);
        EXPECT_EQ(target.At(7, 0), kRight);
    }
    {
        Surface target(8, 4, RGB(0, 0, 0));
        ASSERT_TRUE(bitmap.DrawBlended(target.Dc(), 128, 0, 0));
        const COLORREF half = target.At(0, 0);
        EXPECT_NEAR(GetRValue(half), 100, 2);
        EXPECT_NEAR(GetBValue(half), 20, 2);
    }
    EXPECT_FALSE(bitmap.HasHandle());
    EXPECT_EQ(CCoolDC::LiveObjects(), 0);
}

// A container's background is built once, then only copied until the cache is freed.
TEST_F(CoolBitmapTest, AContainerBackgroundIsCachedAndFollowsTheScheme)
{
    const int liveBefore = AfxGdiLiveObjects();
    for (const int family : {1, 2}) {
        SCOPED_TRACE(family);
        CCoolBitmap::SetTestFamily(family);
        CCoolColorScheme scheme;
        scheme.SetLightPoint({0, 0});
        CCoolBitmap cache;
        const RECT client = {0, 0, 64, 48};
        {
            Surface target(64, 48, kBackground);
            ASSERT_TRUE(CoolPaintBackground(cache, target.Dc(), client, scheme));
            // The light sits at (2, 2) after clamping: colour 1 there, darker far away.
            const COLORREF light = target.At(2, 2);
            EXPECT_NEAR(GetRValue(light), GetRValue(scheme.Color(1)), 4);
            EXPECT_NEAR(GetBValue(light), GetBValue(scheme.Color(1)), 4);
            EXPECT_LT(GetBValue(target.At(63, 47)), GetBValue(light));
        }
        EXPECT_FALSE(cache.IsEmpty());
        // Between paints only the cache may hold a handle, and outside NT not even that.
        EXPECT_EQ(AfxGdiLiveObjects(), liveBefore + (family == 1 ? 1 : 0));
        EXPECT_EQ(AfxGdiLiveObjects(AfxGdiKind::DC), 0);
        EXPECT_FALSE(CoolBackgroundNeedsRebuild(cache, cache.BitsPerPixel()));
        EXPECT_TRUE(CoolBackgroundNeedsRebuild(cache, cache.BitsPerPixel() == 16 ? 32 : 16));

        // A scheme change alone does not redraw: the old drawing is copied ...
        scheme.SetRenderMode(8);
        scheme.SetColor(0, RGB(1, 2, 3));
        Surface stale(64, 48, kBackground);
        ASSERT_TRUE(CoolPaintBackground(cache, stale.Dc(), client, scheme));
        EXPECT_NE(stale.At(30, 30), RGB(1, 2, 3));
        // ... until the owner drops the cache.
        cache.Free();
        Surface flat(64, 48, kBackground);
        ASSERT_TRUE(CoolPaintBackground(cache, flat.Dc(), client, scheme));
        EXPECT_EQ(flat.At(0, 0), RGB(1, 2, 3));
        EXPECT_EQ(flat.At(63, 47), RGB(1, 2, 3));
        EXPECT_EQ(cache.HasHandle(), family == 1);
    }
    EXPECT_EQ(AfxGdiLiveObjects(), liveBefore) << "every cache freed what it made";
}

} // namespace
