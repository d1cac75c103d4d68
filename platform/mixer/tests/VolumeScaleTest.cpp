// Levels and dB for the card's three volume ranges.
#include "platform/mixer/VolumeScale.h"

#include <gtest/gtest.h>

namespace krv5mixer {
namespace {

// Converts decibels to the 16.16 fixed point the ranges use, truncating toward zero; Db(-64) is
// -64 × 65536 = -4194304.
constexpr int32_t Db(double db)
{
    return static_cast<int32_t>(db * 65536.0);
}

// One row per volume range: the trace label, the range in 16.16 dB (minimum, maximum, step) and
// the step count StepCount must report for it.
struct RangeCase {
    const char* what;
    DbRange range;
    uint32_t steps;
};

const RangeCase kRanges[] = {
    {"AC'97 line", {int32_t(0xFFD18000), 0, 0x18000}, 31},
    {"DAC channel", {int32_t(0xFF800000), 0, 0x10000}, 128},
    {"record gain", {int32_t(0xFFE00020), 0, 0x10000}, 31},
};

TEST(VolumeScaleTest, EveryLevelReadsBackUnchanged)
{
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StepCount(c.range), c.steps);
        EXPECT_EQ(LevelToDb(0, c.range), c.range.minimum);
        EXPECT_EQ(LevelToDb(kLevelMaximum, c.range), c.range.maximum);
        // Starts one below the minimum so that level 0, whose dB is the minimum, passes the
        // strictly-greater check; every later level must then rise above the one before, which
        // together with the round trip makes LevelToDb one-to-one over all 65536 levels.
        int32_t previous = c.range.minimum - 1;
        for (uint32_t level = 0; level <= kLevelMaximum; ++level) {
            const int32_t db = LevelToDb(level, c.range);
            // ASSERT rather than EXPECT stops at the first bad level instead of reporting up to
            // 65536 failures per range.
            ASSERT_GT(db, previous) << level;
            ASSERT_EQ(DbToLevel(db, c.range), level);
            previous = db;
        }
    }
}

TEST(VolumeScaleTest, DbOutsideTheRangeReadsAsItsEnds)
{
    const DbRange dac = kRanges[1].range;
    // dB below or above the range clamp to level 0 or to the top. The last row lies inside: 64 dB
    // above the DAC minimum is 64/128 of 65535 levels, 32767.5, which must come out as 32768.
    const struct {
        int32_t db;
        uint32_t level;
    } cases[] = {
        {Db(-200), 0}, {INT32_MIN, 0}, {Db(3), kLevelMaximum}, {INT32_MAX, kLevelMaximum}, {Db(-64), 32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DbToLevel(c.db, dac), c.level) << c.db;
    }
    EXPECT_EQ(LevelToDb(kLevelMaximum + 1, dac), 0) << "a level beyond the top is the top";
}

// The level scale is linear in dB from the node's minimum (level 0) to its maximum
// (65535): the middle level lies half way down the node's range.
TEST(VolumeScaleTest, LevelsStandForAbsoluteDb)
{
    const struct {
        const char* what;
        DbRange range;
        uint32_t level;
        double db;
    } cases[] = {
        // -128 dB + 32768/65535 of 128 dB
        {"DAC channel, middle", kRanges[1].range, 32768, -63.99902},
        // -46.5 dB + 32768/65535 of 46.5 dB
        {"AC'97 line, middle", kRanges[0].range, 32768, -23.24965},
        {"DAC channel, a quarter", kRanges[1].range, 16384, -95.99951},
        {"AC'97 line, one level up", kRanges[0].range, 1, -46.49929},
        {"DAC channel, top", kRanges[1].range, kLevelMaximum, 0.0},
        {"AC'97 line, bottom", kRanges[0].range, 0, -46.5},
    };
    constexpr double kHalfUnit = 0.5 / 65536;  // the rounding of 16.16 fixed point
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double db = LevelToDb(c.level, c.range) / 65536.0;
        // The extra 0.000005 covers the expected values being written to only five decimals.
        EXPECT_NEAR(db, c.db, kHalfUnit + 0.000005);
        // Db truncates the five-decimal value, so this also checks that DbToLevel lands on the
        // same level from a dB value slightly off the exact one.
        EXPECT_EQ(DbToLevel(Db(c.db), c.range), c.level);
    }
}

TEST(VolumeScaleTest, AnEmptyRangeIsNoRange)
{
    // An equal minimum and maximum, a maximum below the minimum, and a zero step each make a range
    // invalid, and the queries below must then answer 0.
    const DbRange cases[] = {{0, 0, 1}, {0, -5, 1}, {-5, 0, 0}};
    for (const DbRange& range : cases) {
        EXPECT_FALSE(range.IsValid());
        EXPECT_EQ(StepCount(range), 0u);
        EXPECT_EQ(DbToLevel(-1, range), 0u);
    }
}

} // namespace
} // namespace krv5mixer
