// The volume strip's arithmetic between a volume control and its two sliders.
#include "mixer/controls/VolumeArithmetic.h"

#include <gtest/gtest.h>

namespace krv5controls {
namespace {

constexpr uint32_t kSpan = 65535;
constexpr int kRmax = 31; // 32 steps

TEST(VolumeArithmetic, MixerToSliders)
{
    struct Case {
        uint32_t left, right;
        std::optional<int> volume, balance;
    };
    const Case cases[] = {
        {40000, 20000, 13, -15},   // 40000 / 2114 = 18; 31 × -0.5 truncated toward zero
        {20000, 40000, 13, 15},
        {65535, 65535, 0, 0},      // loudest at the top, centred
        {0, 0, 31, std::nullopt},  // bottom; the balance slider stays where it is
        {65535, 0, 0, -31},
        {1, 0, 31, -31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
        EXPECT_EQ(VolumePosition(std::max(c.left, c.right), kSpan, kRmax), c.volume);
        EXPECT_EQ(BalancePosition(c.left, c.right, kRmax), c.balance);
    }
    EXPECT_EQ(VolumePosition(100, kSpan, 0), std::nullopt) << "a slider without range";
    EXPECT_EQ(BalancePosition(100, 50, -1), std::nullopt);
    // More steps than units: one unit per step, and never beyond the bottom.
    EXPECT_EQ(VolumePosition(10, 20, 100), 90);
    EXPECT_EQ(VolumePosition(100, 100, 30), 0) << "100 / 3 steps would be 33: clamped";
}

TEST(VolumeArithmetic, SlidersToMixer)
{
    // Balance at -15 of 31 and the volume slider at the top.
    EXPECT_EQ(StereoFromVolumeSlider(0, kRmax, kSpan, -15, kRmax), (StereoValues{65535, 33825}));
    EXPECT_EQ(StereoFromVolumeSlider(0, kRmax, kSpan, 15, kRmax), (StereoValues{33825, 65535}));
    EXPECT_EQ(StereoFromVolumeSlider(0, kRmax, kSpan, 0, kRmax), (StereoValues{65535, 65535}));
    EXPECT_EQ(StereoFromVolumeSlider(31, kRmax, kSpan, 0, kRmax), (StereoValues{0, 0}));
    // (31 - 13) × 65535 / 31, the product first.
    EXPECT_EQ(StereoFromVolumeSlider(13, kRmax, kSpan, 0, kRmax), (StereoValues{38052, 38052}));
    // The mono formula divides first and loses the remainder.
    EXPECT_EQ(MonoFromVolumeSlider(0, kRmax, kSpan), 65534u);
    EXPECT_EQ(MonoFromVolumeSlider(13, kRmax, kSpan), 18u * 2114u);
    EXPECT_EQ(MonoFromVolumeSlider(31, kRmax, kSpan), 0u);
    // A wide span does not wrap in the stereo product.
    EXPECT_EQ(StereoFromVolumeSlider(0, kRmax, 0xFFFFFFFFu, 0, kRmax).left, 0xFFFFFFFFu);
    // The balance: the louder channel keeps the volume.
    EXPECT_EQ(StereoFromBalanceSlider({40000, 20000}, -15, kRmax), (StereoValues{40000, 20645}));
    EXPECT_EQ(StereoFromBalanceSlider({20000, 40000}, 31, kRmax), (StereoValues{0, 40000}));
    EXPECT_EQ(StereoFromBalanceSlider({0, 0}, 10, kRmax), (StereoValues{0, 0}));
}

TEST(VolumeArithmetic, TicksAndClicks)
{
    EXPECT_EQ(TickFrequency(100, 240), 5);  // 240 / 12 = 20 marks
    EXPECT_EQ(TickFrequency(16, 240), 1);   // every step
    EXPECT_EQ(TickFrequency(100, 5), 100);  // a strip lower than one mark
    // Range 0 ... 31, channel 10 ... 190, thumb 10: trunc(31 × 90 / 175).
    EXPECT_EQ(ClickPosition(100, 10, 190, 10, 0, 31), 15);
    EXPECT_EQ(ClickPosition(190, 10, 190, 10, 0, 100), 102) << "beyond the maximum: the trackbar clamps";
    EXPECT_EQ(ClickPosition(5, 10, 190, 10, 0, 31), std::nullopt) << "outside the channel";
    EXPECT_EQ(ClickPosition(60, 10, 190, 10, -31, 31), -13) << "toward zero: -31 + 62 × 50 / 175";
    EXPECT_EQ(ClickPosition(10, 10, 14, 10, 0, 31), std::nullopt) << "no channel length";
}

} // namespace
} // namespace krv5controls
