// The shuffle forms of the conversions must give exactly what the portable loops
// give, for every length (their tails and the bytes they read ahead differ) and
// for the extreme words (signs and packing). Buffers are exactly as long as the
// copy, so the address sanitizer sees any read or write past an end.
#include "driver/wave/SampleConversion.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

namespace {

using namespace sampleconv;

constexpr ULONG kLongest = 41; // frames: every remainder of the blocks, and the extremes

std::vector<UCHAR> RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<UCHAR> bytes(count);
    for (UCHAR& b : bytes) {
        b = UCHAR(random());
    }
    return bytes;
}

// Words that start with every pair of extremes (where a sign or a packing goes
// wrong), random words after them.
std::vector<ULONG> RecordWords(size_t count, unsigned seed)
{
    const ULONG extremes[] = {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x00000001u, 0xFFFF0001u, 0x0001FFFFu};
    constexpr size_t kKinds = std::size(extremes);
    std::mt19937 random(seed);
    std::vector<ULONG> words(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t frame = i / 2;
        const size_t pick = i % 2 == 0 ? frame / kKinds : frame % kKinds;
        words[i] = frame < kKinds * kKinds ? extremes[pick] : ULONG(random());
    }
    return words;
}

#if KRV5_SAMPLE_SHUFFLES

// A shuffle form of playback against the portable loop, with and without the
// S/PDIF copy.
void ExpectSamePlayback(PlayRoutine portable, PlayRoutine shuffled, ULONG clientFrameBytes, ULONG frameWords)
{
    for (ULONG frames = 0; frames <= kLongest; ++frames) {
        const std::vector<UCHAR> source = RandomBytes(clientFrameBytes * frames, frames);
        std::vector<ULONG> expected(frameWords * frames), expectedSpdif(2 * frames);
        std::vector<ULONG> actual(frameWords * frames), actualSpdif(2 * frames);
        portable(expected.data(), expectedSpdif.data(), source.data(), frames);
        shuffled(actual.data(), actualSpdif.data(), source.data(), frames);
        EXPECT_EQ(actual, expected) << frames << " frames";
        EXPECT_EQ(actualSpdif, expectedSpdif) << frames << " frames";

        std::vector<ULONG> alone(frameWords * frames);
        shuffled(alone.data(), nullptr, source.data(), frames);
        EXPECT_EQ(alone, expected) << frames << " frames without the S/PDIF copy";
    }
}

TEST(SampleShuffles, PlaybackMatchesThePortableLoops)
{
    if (!simd::HasShuffles()) {
        GTEST_SKIP() << "no SSSE3 on this processor";
    }
    {
        SCOPED_TRACE("24-bit stereo");
        ExpectSamePlayback(PlayFrames<3, 1, false, true>, simd::PlayStereo24, 6, 2);
    }
    {
        SCOPED_TRACE("16-bit six channels");
        ExpectSamePlayback(PlayFrames<2, 3, true, true>, simd::PlaySixChannels16, 12, 6);
    }
}

// A shuffle form of stereo recording against the portable loop.
void ExpectSameRecord(RecordRoutine portable, RecordRoutine shuffled, ULONG sampleBytes)
{
    for (ULONG samples = 0; samples <= 2 * kLongest; ++samples) {
        const std::vector<ULONG> words = RecordWords(samples, samples);
        std::vector<UCHAR> expected(sampleBytes * samples), actual(sampleBytes * samples);
        portable(expected.data(), words.data(), samples);
        shuffled(actual.data(), words.data(), samples);
        EXPECT_EQ(actual, expected) << samples << " samples";
    }
}

TEST(SampleShuffles, Record16MatchesThePortableLoop)
{
    ExpectSameRecord(RecordStereo<2>, simd::RecordStereo16, 2);
}

TEST(SampleShuffles, Record24MatchesThePortableLoop)
{
    if (!simd::HasShuffles()) {
        GTEST_SKIP() << "no SSSE3 on this processor";
    }
    ExpectSameRecord(RecordStereo<3>, simd::RecordStereo24, 3);
}

#endif

} // namespace
