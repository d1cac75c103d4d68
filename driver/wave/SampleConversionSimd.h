// Shuffle forms of the sample conversions whose byte rearranging the portable
// loops of SampleConversion.h do poorly: 24-bit stereo both ways and 16-bit
// six-channel playback (SSSE3, taken only when the processor reports it), and
// 16-bit stereo records (SSE2, which every x64 processor has). Each handles any length, finishing with the portable loop.
#pragma once

#include "platform/kernel/NtDef.h"

#if defined(__x86_64__)
#define KRV5_SAMPLE_SHUFFLES 1
#else
#define KRV5_SAMPLE_SHUFFLES 0
#endif

namespace sampleconv::simd {

// Whether the SSSE3 forms may run here; asked once per channel.
BOOLEAN HasShuffles();

#if KRV5_SAMPLE_SHUFFLES
// The playback routine of 24-bit stereo frames; spdif null: no companion copy.
void PlayStereo24(ULONG* frame, ULONG* spdif, const UCHAR* source, ULONG frames);
// 16-bit six-channel frames into the hardware's channel order.
void PlaySixChannels16(ULONG* frame, ULONG* spdif, const UCHAR* source, ULONG frames);
void RecordStereo24(UCHAR* destination, const ULONG* words, ULONG samples);
void RecordStereo16(UCHAR* destination, const ULONG* words, ULONG samples);
#endif

}  // namespace sampleconv::simd
