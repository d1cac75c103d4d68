// The colour scheme on its own: defaults, derivation, render mode and the system colours.
#include "mixer/toolkit/CoolColorScheme.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Colours = std::array<COLORREF, CCoolColorScheme::kColorCount>;

// Reads every slot through GetColor into a zeroed array, so a slot GetColor leaves unwritten
// compares as 0 rather than as leftover memory.
Colours ColoursOf(const CCoolColorScheme& scheme)
{
    Colours colours{};
    for (int i = 0; i < CCoolColorScheme::kColorCount; ++i) {
        scheme.GetColor(i, &colours[i]);
    }
    return colours;
}

// Counts the cache drops an owner would do.
class CountingScheme : public CCoolColorScheme {
public:
    // Counts each OnSchemeChanged call. Tests zero changes before the step they measure, because
    // SetRenderMode already counts one.
    void OnSchemeChanged() override { ++changes; }
    int changes = 0;
};

TEST(CoolColorScheme, ANewSchemeHasTheToolkitDefaultsAndRenderMode9)
{
    const CCoolColorScheme scheme;
    // Slot 1 is slot 0 scaled by 1.7 (green 0x44 = 68 × 1.7 = 115.6 → 0x74) and slot 2 is slot 0
    // halved (blue 0x59 = 89 / 2 = 44.5 → 0x2D). These are the same ratios the face case expects
    // from SetColor.
    const Colours expected = {0x594437, 0x97745E, 0x2D221C, 0x5A3C00, 0xB47800, 0xFFB905,
                              0xFFFF82, 0xFFFFFF, 0x6BB6FA, 0x365B7D, 0x00FF00, 0x0000FF};
    EXPECT_EQ(ColoursOf(scheme), expected);
    EXPECT_EQ(scheme.RenderMode(), 9u);
    EXPECT_EQ(scheme.Opacity(), 255);
    EXPECT_EQ(scheme.LightPoint().x, 0);
    EXPECT_EQ(scheme.LightPoint().y, 0);
    EXPECT_EQ(scheme.Anchor().flags, 0x80000033u);
    EXPECT_EQ(scheme.Anchor().left, -1);
    EXPECT_EQ(scheme.Anchor().height, -1);
}

TEST(CoolColorScheme, ScalingSpillsASaturatedChannelIntoTheOthers)
{
    struct Case {
        COLORREF colour;
        float factor;
        COLORREF expected;
    };
    // COLORREF keeps red in the low byte. The excess over 255 is split in thirds into the other
    // two channels: in the first case 384 − 255 = 129, and 129 / 3 = 43 = 0x2B. In the last case
    // 255 × 0.75 = 191.25, which gives 0xBF.
    const Case cases[] = {
        {0x0000C0, 2.0f, 0x2B2BFF},  // red 384: 129 spill, 43 each
        {0x808080, 3.0f, 0xFFFFFF},  // all saturate
        {0x594437, 1.7f, 0x97745E},  // 55 × 1.7 = 93.5 rounds up
        {0x010101, 0.5f, 0x010101},  // 0.5 rounds half up
        {0x000000, 6.0f, 0x000000},
        {0xFFFFFF, 0.75f, 0xBFBFBF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " × " << c.factor);
        EXPECT_EQ(CoolScaleColor(c.colour, c.factor), c.expected);
    }
}

TEST(CoolColorScheme, SettingAChosenColourDerivesItsDependantsOnlyWithDerive)
{
    struct Case {
        const char* name;
        DWORD renderMode;
        int index;
        COLORREF colour;
        std::array<std::pair<int, COLORREF>, 4> changed; // index −1: unused
    };
    // With mode 9 (derive on), setting face writes highlight at ×1.7 and shadow at ×0.5. Luminance
    // writes slot 3 at ×0.5, slot 5 at ×1.5 and slot 6 to white here. Text writes slot 7 at ×2 and
    // slot 9 at ×0.5, and selection has no dependants. Modes 1 and 0 lack the derive bit, so only
    // the chosen slot changes.
    const Case cases[] = {
        {"face", 9, 0, 0x404040, {{{0, 0x404040}, {1, 0x6D6D6D}, {2, 0x202020}, {-1, 0}}}},
        {"luminance", 9, 4, 0x808080,
         {{{4, 0x808080}, {3, 0x404040}, {5, 0xC0C0C0}, {6, 0xFFFFFF}}}},
        {"text", 9, 8, 0x0000C0, {{{7, 0x2B2BFF}, {8, 0x0000C0}, {9, 0x000060}, {-1, 0}}}},
        {"selection", 9, 10, 0x123456, {{{10, 0x123456}, {-1, 0}, {-1, 0}, {-1, 0}}}},
        {"face without derive", 1, 0, 0x404040, {{{0, 0x404040}, {-1, 0}, {-1, 0}, {-1, 0}}}},
        {"luminance without derive", 0, 4, 0x808080,
         {{{4, 0x808080}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingScheme scheme;
        scheme.SetRenderMode(c.renderMode);
        // The expectation starts from the table after SetRenderMode, so only the listed slots may
        // differ. Entries with index −1 are padding that the loop skips.
        Colours expected = ColoursOf(scheme);
        for (const auto& [index, colour] : c.changed) {
            if (index >= 0) {
                expected[index] = colour;
            }
        }
        // SetColor must signal exactly one change even when it rewrites several dependants.
        scheme.changes = 0;
        scheme.SetColor(c.index, c.colour);
        EXPECT_EQ(ColoursOf(scheme), expected);
        EXPECT_EQ(scheme.changes, 1);
    }
}

TEST(CoolColorScheme, AnIndexOutsideTheTableStoresNothingButStillSignalsAChange)
{
    // 12 is kColorCount, the first index past the table. SetColor stores nothing there but still
    // counts a change, and GetColor leaves its output as it was.
    for (const int index : {-1, 12, 1000}) {
        SCOPED_TRACE(index);
        CountingScheme scheme;
        const Colours before = ColoursOf(scheme);
        scheme.SetColor(index, 0x123456);
        EXPECT_EQ(ColoursOf(scheme), before);
        EXPECT_EQ(scheme.changes, 1);
        COLORREF out = 0xABCDEF;
        scheme.GetColor(index, &out);
        EXPECT_EQ(out, 0xABCDEFu);
    }
}

TEST(CoolColorScheme, RenderModeMapsToTheFlagsAndBack)
{
    struct Case {
        DWORD mode;
        uint32_t flags;
    };
    using S = CCoolColorScheme;
    // Bit 0 of the mode is inverted into kFlat (set means not flat). Bit 3 gives kDerive, bit 1
    // kBlend, bit 2 kRaisedText and bit 4 kSpare. So 31 yields every flag but kFlat, and
    // GetRenderMode must rebuild the same number.
    const Case cases[] = {
        {9, S::kDerive},
        {8, S::kDerive | S::kFlat},
        {0, S::kFlat},
        {1, 0},
        {2, S::kFlat | S::kBlend},
        {4, S::kFlat | S::kRaisedText},
        {16, S::kFlat | S::kSpare},
        {31, S::kDerive | S::kBlend | S::kRaisedText | S::kSpare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CountingScheme scheme;
        scheme.SetRenderMode(c.mode);
        EXPECT_EQ(scheme.Flags(), c.flags);
        // Seeded with a value no case expects, so a GetRenderMode that wrote nothing would fail.
        DWORD back = 0xFFFF;
        scheme.GetRenderMode(&back);
        EXPECT_EQ(back, c.mode);
        EXPECT_EQ(scheme.changes, 1);
    }
}

TEST(CoolColorScheme, RenderModeLeavesTheStyleBits)
{
    // The base SetStyle refuses every style, so a subclass that wants one stores it with
    // StoreStyle. SetRenderMode must then leave the stored style alone.
    class Styled : public CCoolColorScheme {
    public:
        BOOL SetStyle(int style) override
        {
            StoreStyle(style);
            return TRUE;
        }
    } scheme;
    scheme.SetStyle(2);
    scheme.SetRenderMode(8);
    EXPECT_EQ(scheme.Style(), 2);
    EXPECT_EQ(scheme.RenderMode(), 8u);
    const CCoolColorScheme plain;
    // The refusal is checked on a temporary, so plain keeps style 0 untouched.
    EXPECT_EQ(CCoolColorScheme().SetStyle(1), FALSE);
    EXPECT_EQ(plain.Style(), 0);
}

TEST(CoolColorScheme, SystemColoursFillTheTableWithoutDerivingAndKeepTheSelection)
{
    CountingScheme scheme;
    // Slot 10 is set first to show SetSystemColors keeps it; slot 11 keeps its default 0x0000FF.
    scheme.SetColor(10, 0x111111);
    scheme.SetSystemColors();
    const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
    // Slots 1 and 2 hold the system button colours themselves, not scalings of the face. Slots 3–6
    // are the active caption colour scaled by 0.75, 1.5, 3 and 6, not values derived from slot 4.
    const Colours expected = {GetSysColor(COLOR_BTNFACE),
                              GetSysColor(COLOR_BTNHIGHLIGHT),
                              GetSysColor(COLOR_BTNSHADOW),
                              CoolScaleColor(caption, 0.75f),
                              CoolScaleColor(caption, 1.5f),
                              CoolScaleColor(caption, 3.0f),
                              CoolScaleColor(caption, 6.0f),
                              GetSysColor(COLOR_HIGHLIGHTTEXT),
                              GetSysColor(COLOR_BTNTEXT),
                              GetSysColor(COLOR_GRAYTEXT),
                              0x111111,
                              0x0000FF};
    EXPECT_EQ(ColoursOf(scheme), expected);
    EXPECT_EQ(scheme.RenderMode(), 9u) << "derive is back on afterwards";
}

TEST(CoolColorScheme, TheLightPointIsStoredAndSignalsAChange)
{
    CountingScheme scheme;
    scheme.SetLightPoint({-5, 40});
    EXPECT_EQ(scheme.LightPoint().x, -5);
    EXPECT_EQ(scheme.LightPoint().y, 40);
    EXPECT_EQ(scheme.changes, 1);
    // The output is seeded with a non-null value, so the check below shows GetBackgroundBitmap
    // writes nullptr as well as returning false.
    CCoolBitmap* background = reinterpret_cast<CCoolBitmap*>(&scheme);
    EXPECT_FALSE(scheme.GetBackgroundBitmap(&background));
    EXPECT_EQ(background, nullptr);
}

} // namespace
