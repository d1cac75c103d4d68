// The 64-bit division helpers of the 32-bit kernel image, run here against the
// processor's own division (the x86 image itself cannot run on this machine).
#include "platform/wdk/src/Division64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace {

// The extremes are used as operands below; kMinS divided by -1 is not among the signed cases,
// because that quotient does not fit in int64_t.
constexpr uint64_t kMaxU = std::numeric_limits<uint64_t>::max();
constexpr int64_t kMinS = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxS = std::numeric_limits<int64_t>::max();

TEST(Division64, UnsignedEdgesMatchTheProcessor)
{
    // Each expected value is the host's own / and %. Cases: 7/9 gives quotient 0 and remainder 7;
    // 0xFFFFFFFF*48000/48000 gives quotient 0xFFFFFFFF and remainder 0; several divisors are wider
    // than 32 bits.
    const uint64_t cases[][2] = {
        {0, 1}, {1, 1}, {7, 9}, {kMaxU, 1}, {kMaxU, kMaxU}, {kMaxU, 2}, {kMaxU - 1, kMaxU},
        {1ULL << 63, 3}, {(1ULL << 63) + 1, 1ULL << 63}, {0xFFFFFFFFULL * 48000, 48000},
        {123456789012345ULL, 0x100000001ULL}, {1ULL << 32, (1ULL << 32) - 1},
    };
    for (const auto& c : cases) {
        // Labels any failure with the operands of the case that failed.
        SCOPED_TRACE(testing::Message() << c[0] << " / " << c[1]);
        const krv5rt::UNSIGNED_DIVISION d = krv5rt::DivideUnsigned(c[0], c[1]);
        EXPECT_EQ(d.quotient, c[0] / c[1]);
        EXPECT_EQ(d.remainder, c[0] % c[1]);
    }
}

TEST(Division64, SignedEdgesTruncateTowardZero)
{
    // The four sign mixes of 7 and 2 test truncation: -7/2 is -3 remainder -1, and 7/-2 is -3
    // remainder 1. kMinS/kMaxS gives -1 remainder -1, and kMaxS/kMinS gives 0 remainder kMaxS.
    const int64_t cases[][2] = {
        {7, 2}, {-7, 2}, {7, -2}, {-7, -2}, {kMinS, 1}, {kMinS, 2}, {kMinS, kMinS}, {kMinS, kMaxS},
        {kMaxS, kMinS}, {kMaxS, -1}, {-1, kMaxS}, {0, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " / " << c[1]);
        const krv5rt::SIGNED_DIVISION d = krv5rt::DivideSigned(c[0], c[1]);
        EXPECT_EQ(d.quotient, c[0] / c[1]);
        EXPECT_EQ(d.remainder, c[0] % c[1]);
    }
}

TEST(Division64, RandomOperandsOfEveryWidthMatchTheProcessor)
{
    // A fixed seed makes every run draw the same operands, so a failure reproduces.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        // Shifting right by 0 to 63 spreads the dividend over every bit width.
        const uint64_t a = random() >> (random() % 64);
        // Setting the low bit keeps the divisor nonzero.
        const uint64_t b = (random() >> (random() % 64)) | 1;
        const krv5rt::UNSIGNED_DIVISION u = krv5rt::DivideUnsigned(a, b);
        // ASSERT stops at the first mismatch rather than reporting thousands of them.
        ASSERT_EQ(u.quotient, a / b) << a << " / " << b;
        ASSERT_EQ(u.remainder, a % b) << a << " % " << b;
        // Signed operands below 2^62 in magnitude: no quotient overflows.
        const auto sa = static_cast<int64_t>(a >> 2) * ((i & 1) ? -1 : 1);
        // Bits 0 and 1 of i cycle through all four sign mixes every four iterations; the or-with-1
        // keeps the divisor nonzero.
        const auto sb = static_cast<int64_t>(b >> 1 | 1) * ((i & 2) ? -1 : 1);
        const krv5rt::SIGNED_DIVISION s = krv5rt::DivideSigned(sa, sb);
        ASSERT_EQ(s.quotient, sa / sb) << sa << " / " << sb;
        ASSERT_EQ(s.remainder, sa % sb) << sa << " % " << sb;
    }
}

}  // namespace
