// The slider's tick rows without a window: where the rows lie beside the thumb and
// where each line of a row goes, in which colour.
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolSliderTicks.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

namespace {

// kText and kDim are the two colour roles a tick line can carry; the colour cases below are
// written as sequences of these roles rather than as RGB values.
constexpr int kText = CCoolColorScheme::kText;
constexpr int kDim = CCoolColorScheme::kDimText;

// RECT has no equality operator of its own, so this one compares all four edges and lets the row
// test check a whole rectangle at once.
bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Across the axis, a row starts one pixel past the thumb's edge, 24 beside a thumb ending at 23,
// and runs 5 pixels. It is cut 4 pixels short of the client edge, so with client right 30 it ends
// at 26. With client right 27 the cut, 23, falls before the start, 24, and no row is returned.
TEST(CoolSliderTicks, RowsLieSixPixelsBesideTheThumbWhereThereIsRoomAndSpanTheThumbCentres)
{
    // A channel 8..192 along the axis and a thumb 11 long: rows from 8 + 5 to 192 - 5.
    struct Case {
        const char* what;
        DWORD style;
        RECT client;
        RECT thumb;
        // Expected rows in order: the left or top row first, then the right or bottom one. The
        // list is empty when no side has room.
        std::vector<RECT> rows;
    };
    // Both channels span 8 to 192 along their axis, so every case expects rows from 13 to 187
    // along it.
    const RECT vChannel = {9, 8, 13, 192};
    const RECT hChannel = {8, 9, 192, 13};
    // In the case "both, no room on the left", the left row would have to end at 3, before the
    // 4-pixel margin, so only the right row, 26 to 31, comes back.
    const Case cases[] = {
        {"vertical: right row by default", TBS_VERT, {0, 0, 40, 200}, {2, 77, 23, 88},
         {{24, 13, 29, 187}}},
        {"vertical: the right row stops 4 short of the edge", TBS_VERT, {0, 0, 30, 200},
         {2, 77, 23, 88}, {{24, 13, 26, 187}}},
        {"vertical: no room on the right", TBS_VERT, {0, 0, 27, 200}, {2, 77, 23, 88}, {}},
        {"vertical: left row alone", TBS_VERT | TBS_LEFT, {0, 0, 40, 200}, {15, 77, 36, 88},
         {{9, 13, 14, 187}}},
        {"vertical: left row stops 4 from the edge", TBS_VERT | TBS_LEFT, {0, 0, 40, 200},
         {7, 77, 28, 88}, {{4, 13, 6, 187}}},
        {"vertical: both, no room on the left", TBS_VERT | TBS_BOTH, {0, 0, 40, 200},
         {4, 77, 25, 88}, {{26, 13, 31, 187}}},
        {"vertical: both", TBS_VERT | TBS_BOTH, {0, 0, 40, 200}, {10, 77, 31, 88},
         {{4, 13, 9, 187}, {32, 13, 36, 187}}},
        {"horizontal: bottom row by default", 0, {0, 0, 200, 40}, {77, 2, 88, 23},
         {{13, 24, 187, 29}}},
        {"horizontal: top row alone", TBS_TOP, {0, 0, 200, 40}, {77, 15, 88, 36},
         {{13, 9, 187, 14}}},
        {"horizontal: both", TBS_BOTH, {0, 0, 200, 40}, {77, 10, 88, 31},
         {{13, 4, 187, 9}, {13, 32, 187, 36}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // There is room for two rows, the most a TBS_BOTH style yields. The returned count says
        // how many were filled, and only those are compared.
        RECT rows[2] = {};
        const bool vertical = (c.style & TBS_VERT) != 0;
        const int count = CoolTickRows(c.style, c.client, vertical ? vChannel : hChannel, c.thumb, rows);
        // This is an ASSERT rather than an EXPECT, so a wrong count ends the case before the loop
        // indexes the expected vector past its end.
        ASSERT_EQ(count, static_cast<int>(c.rows.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(rows[i] == c.rows[i])
                << i << ": " << rows[i].left << "," << rows[i].top << "," << rows[i].right << ","
                << rows[i].bottom;
        }
    }
}

// Reduces the lines to their colour roles, so a whole row's colours compare as one vector and a
// failure prints all of them together.
std::vector<int> Colours(const std::vector<CoolTickLine>& lines)
{
    std::vector<int> colours;
    for (const CoolTickLine& line : lines) {
        colours.push_back(line.colour);
    }
    return colours;
}

TEST(CoolSliderTicks, TicksSitWhereTheThumbCentreIsAtTheirPosition)
{
    // Ticks every 10 of 0..100 over 200 pixels: 20 pixels apart, whatever their count.
    const DWORD interior[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // The range's third field is the thumb position. Here it only affects colours. Worked example:
    // the range 0..100 over 200 pixels is 2 pixels per unit, so tick 10 lies at 20. The two range
    // ends, at 0 and 200, are returned as lines too, which turns 9 ticks into 11 lines with
    // offsets i * 20.
    const auto lines = CoolTickLines(true, 200, interior, 9, {0, 100, 40});
    ASSERT_EQ(lines.size(), 11u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].offset, static_cast<int>(i) * 20) << i;
    }
    // A range that does not start at 0.
    const DWORD shifted[] = {12, 14, 16, 18};
    // Worked example: the range 10..20 over 100 pixels is 10 pixels per unit, so tick 12 lies at
    // (12 - 10) * 10 = 20, and the ends lie at 0 and 100.
    const auto shiftedLines = CoolTickLines(false, 100, shifted, 4, {10, 20, 15});
    const int offsets[] = {0, 20, 40, 60, 80, 100};
    for (size_t i = 0; i < shiftedLines.size(); ++i) {
        EXPECT_EQ(shiftedLines[i].offset, offsets[i]) << i;
    }
}

TEST(CoolSliderTicks, ColoursChangeAtThePositionAndTheEndsFollowTheirOwnRules)
{
    const DWORD ticks[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        bool vertical;
        int position;
        std::vector<int> colours; // minimum end, ticks 1 to 9, maximum end
    };
    // The cases show the two orientations colouring in opposite directions. Vertically, lines at
    // or below the position turn dim, but the maximum end stays in text. Horizontally, lines at or
    // below the position are in text, and the minimum end is in text even at the minimum.
    const Case cases[] = {
        {"vertical at the minimum: nothing passed", true, 0,
         {kText, kText, kText, kText, kText, kText, kText, kText, kText, kText, kText}},
        {"vertical at the maximum", true, 10,
         {kDim, kDim, kDim, kDim, kDim, kDim, kDim, kDim, kDim, kDim, kText}},
        {"horizontal at the minimum", false, 0,
         {kText, kDim, kDim, kDim, kDim, kDim, kDim, kDim, kDim, kDim, kDim}},
        {"horizontal at the maximum: both ends in text", false, 10,
         {kText, kText, kText, kText, kText, kText, kText, kText, kText, kText, kText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Colours(CoolTickLines(c.vertical, 100, ticks, 9, {0, 10, c.position})), c.colours);
    }
}

TEST(CoolSliderTicks, AnEmptyRangeDrawsEveryLineInTextAtTheMinimumEnd)
{
    // The trackbar accepts a tick at the one position an empty range has.
    const DWORD ticks[] = {5};
    for (bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        // Minimum, maximum and position are all 5. With no span to divide, the tick's offset is 0,
        // and the minimum end, the tick and the maximum end all come back in text.
        const auto lines = CoolTickLines(vertical, 50, ticks, 1, {5, 5, 5});
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].offset, 0);
        EXPECT_EQ(Colours(lines), (std::vector<int>{kText, kText, kText}));
    }
}

} // namespace
