// The sample conversions of CSampleDmaChannel: client samples (8, 16, 24 or 32
// bits, little-endian) to and from the controller's 32-bit words.
//
// The loops run for every buffer the port moves, so they are shaped for the
// compiler's vectorizer: fixed-size blocks of whole frames, word-sized loads, and
// pointer-sized indices. Routines are chosen once per copy (Select*), never per
// sample.
#pragma once

#include "driver/wave/SampleConversionSimd.h"
#include "platform/kernel/NtDef.h"

#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "client samples and hardware words are little-endian");
#endif

namespace sampleconv {

inline constexpr ULONG kMaximumPairs = 4;
inline constexpr ULONG kMaximumChannels = 2 * kMaximumPairs;

// Hardware word of client position j within a frame of 3 or 4 stereo pairs: the
// client's front, center/LFE, back and side pairs land on the controller's front,
// rear, center/LFE and back-surround outputs.
inline constexpr UCHAR kHardwareOrder[kMaximumChannels] = {0, 1, 4, 5, 2, 3, 6, 7};

template <class T>
inline T Load(const UCHAR* p)
{
    T value;
    RtlCopyMemory(&value, p, sizeof value);
    return value;
}

template <class T>
inline void Store(UCHAR* p, T value)
{
    RtlCopyMemory(p, &value, sizeof value);
}

// ---- One sample --------------------------------------------------------------------------
// A client sample in the top bits of a hardware word. 8-bit samples are unsigned
// around 128: flipping the top bit makes them signed.
template <ULONG Bytes>
inline ULONG ToWord(const UCHAR* p)
{
    if constexpr (Bytes == 1) {
        return ULONG(UCHAR(p[0] ^ 0x80)) << 24;
    } else if constexpr (Bytes == 2) {
        return ULONG(Load<USHORT>(p)) << 16;
    } else if constexpr (Bytes == 3) {
        return (ULONG(p[0]) << 8) | (ULONG(p[1]) << 16) | (ULONG(p[2]) << 24);
    } else {
        return Load<ULONG>(p);
    }
}

inline ULONG ToWordOf(ULONG bytes, const UCHAR* p)
{
    switch (bytes) {
    case 1:
        return ToWord<1>(p);
    case 2:
        return ToWord<2>(p);
    case 3:
        return ToWord<3>(p);
    default:
        return ToWord<4>(p);
    }
}

// The top bits of a hardware word as a client sample (8 bits: 128 added).
template <ULONG Bytes>
inline void FromWord(UCHAR* p, ULONG word)
{
    if constexpr (Bytes == 1) {
        p[0] = UCHAR((word >> 24) ^ 0x80);
    } else if constexpr (Bytes == 2) {
        Store<USHORT>(p, USHORT(word >> 16));
    } else if constexpr (Bytes == 3) {
        p[0] = UCHAR(word >> 8);
        p[1] = UCHAR(word >> 16);
        p[2] = UCHAR(word >> 24);
    } else {
        Store<ULONG>(p, word);
    }
}

// Two 24-bit client samples as two hardware words (the first in the low half).
// Exact reads the pair's six bytes only; otherwise eight bytes are read at once,
// which the caller allows only while two more bytes of the source follow.
template <bool Exact>
inline ULONGLONG Pair24(const UCHAR* p)
{
    ULONGLONG x;
    if constexpr (Exact) {
        x = Load<ULONG>(p) | (ULONGLONG(Load<USHORT>(p + 4)) << 32);
    } else {
        x = Load<ULONGLONG>(p);
    }
    return ((x << 8) & 0xFFFFFF00ull) | ((x << 16) & 0xFFFFFF0000000000ull);
}

// ---- Playback ----------------------------------------------------------------------------
template <bool Value>
struct BoolConstant {
    static constexpr bool value = Value;
};

// Frames per block: enough for whole vector stores of the block's words.
template <ULONG Bytes, ULONG Pairs>
inline constexpr ULONG kBlockFrames = Pairs == 2 ? 2 : ((Pairs == 4 && Bytes == 4) ? 1 : 4);

// One block of frames. With Spdif the front pair of each frame also goes to the
// next two words of spdif.
template <ULONG Bytes, ULONG Pairs, bool Reorder, bool Spdif, bool Exact>
inline void PlayBlock(ULONG* __restrict frame, ULONG* __restrict spdif, const UCHAR* __restrict source)
{
    constexpr ULONG kWords = 2 * Pairs;
    constexpr ULONG kSamples = kBlockFrames<Bytes, Pairs> * kWords;
    ULONG words[kSamples];
    if constexpr (Bytes == 3) {
        for (ULONG k = 0; k < kSamples / 2; ++k) {
            const ULONGLONG pair =
                (Exact && k == kSamples / 2 - 1) ? Pair24<true>(source + 6 * k) : Pair24<false>(source + 6 * k);
            words[2 * k] = ULONG(pair);
            words[2 * k + 1] = ULONG(pair >> 32);
        }
    } else {
        for (ULONG j = 0; j < kSamples; ++j) {
            words[j] = ToWord<Bytes>(source + j * Bytes);
        }
    }
    for (ULONG g = 0; g < kBlockFrames<Bytes, Pairs>; ++g) {
        for (ULONG k = 0; k < kWords; ++k) {
            frame[g * kWords + (Reorder ? kHardwareOrder[k] : k)] = words[g * kWords + k];
        }
        if constexpr (Spdif) {
            spdif[2 * g] = words[g * kWords];
            spdif[2 * g + 1] = words[g * kWords + 1];
        }
    }
}

// Stereo 24-bit frames stored a pair at a time; two frames per step.
template <bool Spdif, bool Exact>
inline void PlayStereo24Step(ULONG* __restrict frame, ULONG* __restrict spdif, const UCHAR* __restrict source)
{
    const ULONGLONG first = Pair24<false>(source);
    const ULONGLONG second = Pair24<Exact>(source + 6);
    Store(reinterpret_cast<UCHAR*>(frame), first);
    Store(reinterpret_cast<UCHAR*>(frame + 2), second);
    if constexpr (Spdif) {
        Store(reinterpret_cast<UCHAR*>(spdif), first);
        Store(reinterpret_cast<UCHAR*>(spdif + 2), second);
    }
}

// Whole frames of 2 x Pairs client samples (spdif null unless Spdif).
template <ULONG Bytes, ULONG Pairs, bool Reorder, bool Spdif>
void PlayFrames(ULONG* __restrict frame, ULONG* __restrict spdif, const UCHAR* __restrict source, ULONG frames)
{
    constexpr ULONG kWords = 2 * Pairs;
    constexpr SIZE_T kFrames = (Bytes == 3 && Pairs == 1) ? 2 : kBlockFrames<Bytes, Pairs>;
    const SIZE_T blocks = frames / kFrames;
    // Pairs of 24-bit samples are read eight bytes at a time: the last block of
    // the copy reads exactly, so that nothing past the source is touched.
    const SIZE_T fastBlocks = (Bytes == 3 && blocks) ? blocks - 1 : blocks;
    auto spdifAt = [spdif](SIZE_T f) { return Spdif ? spdif + 2 * f : nullptr; };
    auto step = [&](SIZE_T b, auto exact) {
        ULONG* to = frame + b * kFrames * kWords;
        const UCHAR* from = source + b * kFrames * kWords * Bytes;
        if constexpr (Bytes == 3 && Pairs == 1) {
            PlayStereo24Step<Spdif, decltype(exact)::value>(to, spdifAt(b * kFrames), from);
        } else {
            PlayBlock<Bytes, Pairs, Reorder, Spdif, decltype(exact)::value>(to, spdifAt(b * kFrames), from);
        }
    };
    SIZE_T b = 0;
    for (; b < fastBlocks; ++b) {
        step(b, BoolConstant<false>());
    }
    if (b < blocks) {
        step(b, BoolConstant<true>());
    }
    for (SIZE_T f = blocks * kFrames; f < frames; ++f) {
        for (ULONG k = 0; k < kWords; ++k) {
            const ULONG word = ToWord<Bytes>(source + (f * kWords + k) * Bytes);
            frame[f * kWords + (Reorder ? kHardwareOrder[k] : k)] = word;
            if (Spdif && k < 2) {
                spdif[2 * f + k] = word;
            }
        }
    }
}

// Mono: each client sample to both words of a stereo frame (and of the S/PDIF frame).
template <ULONG Bytes, bool Spdif>
void PlayMono(ULONG* __restrict frame, ULONG* __restrict spdif, const UCHAR* __restrict source, ULONG samples)
{
    for (SIZE_T i = 0; i < samples; ++i) {
        const ULONG word = ToWord<Bytes>(source + i * Bytes);
        frame[2 * i] = word;
        frame[2 * i + 1] = word;
        if constexpr (Spdif) {
            spdif[2 * i] = word;
            spdif[2 * i + 1] = word;
        }
    }
}

// Part of one frame: count samples from frame position `position` on (copies that
// start or end inside a frame). spdifPair null: no companion copy.
inline void PlayPartialFrame(ULONG* frame, ULONG* spdifPair, const UCHAR* source, ULONG position, ULONG count,
                             ULONG bytes, bool reorder)
{
    for (ULONG k = 0; k < count; ++k) {
        const ULONG j = position + k;
        const ULONG word = ToWordOf(bytes, source + k * bytes);
        frame[reorder ? kHardwareOrder[j] : j] = word;
        if (spdifPair && j < 2) {
            spdifPair[j] = word;
        }
    }
}

using PlayRoutine = void (*)(ULONG*, ULONG*, const UCHAR*, ULONG);

template <ULONG Bytes, bool Spdif>
PlayRoutine SelectLayout(ULONG pairs, bool reorder)
{
    switch (pairs) {
    case 1:
        return PlayFrames<Bytes, 1, false, Spdif>;
    case 2:
        return PlayFrames<Bytes, 2, false, Spdif>;
    case 3:
        return reorder ? PlayFrames<Bytes, 3, true, Spdif> : PlayFrames<Bytes, 3, false, Spdif>;
    default:
        return reorder ? PlayFrames<Bytes, 4, true, Spdif> : PlayFrames<Bytes, 4, false, Spdif>;
    }
}

// pairs 1 to 4; reorder only with 3 or 4 pairs; shuffles: the SSSE3 forms may run.
template <bool Spdif>
PlayRoutine SelectFrames(ULONG bytes, ULONG pairs, bool reorder, bool shuffles)
{
    UNREFERENCED_PARAMETER(shuffles);
    switch (bytes) {
    case 1:
        return SelectLayout<1, Spdif>(pairs, reorder);
    case 2:
#if KRV5_SAMPLE_SHUFFLES
        if (shuffles && pairs == 3 && reorder) {
            return simd::PlaySixChannels16;
        }
#endif
        return SelectLayout<2, Spdif>(pairs, reorder);
    case 3:
#if KRV5_SAMPLE_SHUFFLES
        if (shuffles && pairs == 1) {
            return simd::PlayStereo24;
        }
#endif
        return SelectLayout<3, Spdif>(pairs, reorder);
    default:
        return SelectLayout<4, Spdif>(pairs, reorder);
    }
}

template <bool Spdif>
PlayRoutine SelectMono(ULONG bytes)
{
    switch (bytes) {
    case 1:
        return PlayMono<1, Spdif>;
    case 2:
        return PlayMono<2, Spdif>;
    case 3:
        return PlayMono<3, Spdif>;
    default:
        return PlayMono<4, Spdif>;
    }
}

// ---- Record ------------------------------------------------------------------------------
// Two hardware words (the first in the low half) as six bytes of 24-bit samples in
// the low 48 bits.
inline ULONGLONG Frame24(ULONGLONG x)
{
    return ((x >> 8) & 0xFFFFFFull) | ((x >> 16) & 0xFFFFFF000000ull);
}

// The top halves of two words as two 16-bit samples in one 32-bit store: a form the
// vectorizer handles with a few shuffles and masks, where separate 16-bit stores cost
// a chain of unpacks.
inline ULONG Top16Pair(ULONG first, ULONG second) { return (first >> 16) | (second & 0xFFFF0000u); }

template <ULONG Bytes>
void RecordStereo(UCHAR* __restrict destination, const ULONG* __restrict words, ULONG samples)
{
    SIZE_T i = 0;
    if constexpr (Bytes == 2) {
        const SIZE_T pairs = samples / 2;
        for (SIZE_T k = 0; k < pairs; ++k) {
            Store<ULONG>(destination + 4 * k, Top16Pair(words[2 * k], words[2 * k + 1]));
        }
        i = 2 * pairs;
    } else if constexpr (Bytes == 3) {
        // Eight samples (four frames) as three eight-byte stores.
        const auto* frames = reinterpret_cast<const UCHAR*>(words);
        for (; i + 8 <= samples; i += 8) {
            const ULONGLONG f0 = Frame24(Load<ULONGLONG>(frames + 4 * i));
            const ULONGLONG f1 = Frame24(Load<ULONGLONG>(frames + 4 * i + 8));
            const ULONGLONG f2 = Frame24(Load<ULONGLONG>(frames + 4 * i + 16));
            const ULONGLONG f3 = Frame24(Load<ULONGLONG>(frames + 4 * i + 24));
            Store<ULONGLONG>(destination + 3 * i, f0 | (f1 << 48));
            Store<ULONGLONG>(destination + 3 * i + 8, (f1 >> 16) | (f2 << 32));
            Store<ULONGLONG>(destination + 3 * i + 16, (f2 >> 32) | (f3 << 16));
        }
    }
    for (; i < samples; ++i) {
        FromWord<Bytes>(destination + i * Bytes, words[i]);
    }
}

// Mono: the mean of a frame's left and right words, each halved first (toward
// zero) so that the sum cannot overflow.
template <ULONG Bytes>
void RecordMono(UCHAR* __restrict destination, const ULONG* __restrict frames, ULONG samples)
{
    for (SIZE_T i = 0; i < samples; ++i) {
        const LONG left = LONG(frames[2 * i]);
        const LONG right = LONG(frames[2 * i + 1]);
        FromWord<Bytes>(destination + i * Bytes, ULONG(left / 2 + right / 2));
    }
}

using RecordRoutine = void (*)(UCHAR*, const ULONG*, ULONG);

inline RecordRoutine SelectRecord(ULONG bytes, bool mono, bool shuffles)
{
    UNREFERENCED_PARAMETER(shuffles);
    switch (bytes) {
    case 1:
        return mono ? RecordMono<1> : RecordStereo<1>;
    case 2:
#if KRV5_SAMPLE_SHUFFLES
        if (!mono) {
            return simd::RecordStereo16;
        }
#endif
        return mono ? RecordMono<2> : RecordStereo<2>;
    case 3:
#if KRV5_SAMPLE_SHUFFLES
        if (shuffles && !mono) {
            return simd::RecordStereo24;
        }
#endif
        return mono ? RecordMono<3> : RecordStereo<3>;
    default:
        return mono ? RecordMono<4> : RecordStereo<4>;
    }
}

}  // namespace sampleconv
