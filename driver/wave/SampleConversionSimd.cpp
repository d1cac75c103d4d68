#include "driver/wave/SampleConversionSimd.h"

#include "driver/wave/SampleConversion.h"
#include "platform/kernel/Wdm.h"

#if KRV5_SAMPLE_SHUFFLES
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace sampleconv::simd {

BOOLEAN HasShuffles()
{
#if KRV5_SAMPLE_SHUFFLES
    return ExIsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE);
#else
    return FALSE;
#endif
}

#if KRV5_SAMPLE_SHUFFLES

namespace {

// Two stereo frames: twelve client bytes spread over four words, each sample in
// the top three bytes. The load takes sixteen bytes, four past the pair.
__attribute__((target("ssse3"))) inline __m128i SpreadTwoFrames(const UCHAR* source)
{
    const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), spread);
}

// Four words as twelve bytes of 24-bit samples in the low twelve bytes.
__attribute__((target("ssse3"))) inline __m128i PackFourWords(const ULONG* words)
{
    const __m128i pack = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), pack);
}

inline void Store16(void* to, __m128i value) { _mm_storeu_si128(static_cast<__m128i*>(to), value); }

}  // namespace

__attribute__((target("ssse3"))) void PlayStereo24(ULONG* frame, ULONG* spdif, const UCHAR* source, ULONG frames)
{
    // A step at frame f reads source bytes 6f to 6f + 15, so steps run only while
    // three frames or more remain; the portable loop reads the rest exactly.
    SIZE_T f = 0;
    for (; f + 3 <= frames; f += 2) {
        const __m128i words = SpreadTwoFrames(source + 6 * f);
        Store16(frame + 2 * f, words);
        if (spdif) {
            Store16(spdif + 2 * f, words);
        }
    }
    if (f < frames) {
        const ULONG rest = ULONG(frames - f);
        if (spdif) {
            PlayFrames<3, 1, false, true>(frame + 2 * f, spdif + 2 * f, source + 6 * f, rest);
        } else {
            PlayFrames<3, 1, false, false>(frame + 2 * f, nullptr, source + 6 * f, rest);
        }
    }
}

__attribute__((target("ssse3"))) void PlaySixChannels16(ULONG* frame, ULONG* spdif, const UCHAR* source,
                                                        ULONG frames)
{
    // Two frames are 24 client bytes, read as bytes 0-15 and 8-23, and twelve words:
    // client pairs front, center/LFE, back go to hardware words 0-1, 4-5, 2-3.
    const __m128i firstFront = _mm_setr_epi8(-1, -1, 0, 1, -1, -1, 2, 3, -1, -1, 8, 9, -1, -1, 10, 11);
    const __m128i centerThenFront = _mm_setr_epi8(-1, -1, 4, 5, -1, -1, 6, 7, -1, -1, 12, 13, -1, -1, 14, 15);
    const __m128i secondBack = _mm_setr_epi8(-1, -1, 12, 13, -1, -1, 14, 15, -1, -1, 8, 9, -1, -1, 10, 11);
    const __m128i fronts = _mm_setr_epi8(-1, -1, 0, 1, -1, -1, 2, 3, -1, -1, 12, 13, -1, -1, 14, 15);
    SIZE_T f = 0;
    for (; f + 2 <= frames; f += 2) {
        const UCHAR* from = source + 12 * f;
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
        ULONG* to = frame + 6 * f;
        Store16(to, _mm_shuffle_epi8(low, firstFront));
        Store16(to + 4, _mm_shuffle_epi8(low, centerThenFront));
        Store16(to + 8, _mm_shuffle_epi8(high, secondBack));
        if (spdif) {
            Store16(spdif + 2 * f, _mm_shuffle_epi8(low, fronts));
        }
    }
    if (f < frames) {
        if (spdif) {
            PlayFrames<2, 3, true, true>(frame + 6 * f, spdif + 2 * f, source + 12 * f, ULONG(frames - f));
        } else {
            PlayFrames<2, 3, true, false>(frame + 6 * f, nullptr, source + 12 * f, ULONG(frames - f));
        }
    }
}

__attribute__((target("ssse3"))) void RecordStereo24(UCHAR* destination, const ULONG* words, ULONG samples)
{
    // Sixteen words as three whole sixteen-byte stores.
    SIZE_T i = 0;
    for (; i + 16 <= samples; i += 16) {
        const __m128i a = PackFourWords(words + i);
        const __m128i b = PackFourWords(words + i + 4);
        const __m128i c = PackFourWords(words + i + 8);
        const __m128i d = PackFourWords(words + i + 12);
        UCHAR* to = destination + 3 * i;
        Store16(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        Store16(to + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        Store16(to + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    RecordStereo<3>(destination + 3 * i, words + i, ULONG(samples - i));
}

void RecordStereo16(UCHAR* destination, const ULONG* words, ULONG samples)
{
    // The top halves of eight words, packed (exact: each fits sixteen bits).
    SIZE_T i = 0;
    for (; i + 8 <= samples; i += 8) {
        const __m128i low = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i)), 16);
        const __m128i high = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 4)), 16);
        Store16(destination + 2 * i, _mm_packs_epi32(low, high));
    }
    RecordStereo<2>(destination + 2 * i, words + i, ULONG(samples - i));
}

#endif  // KRV5_SAMPLE_SHUFFLES

}  // namespace sampleconv::simd
