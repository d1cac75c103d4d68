// The card host's software-mixer device: the values of the lines the system's
// software mixer owns (Wave, Synth and the 3D-audio lines), one set per card for
// every process of the system, as the mixer backend stores and reads them.
//
// A buffered device of the card host's own, "\\.\KRV5SoftwareMixer", with two
// requests on fixed little-endian records:
// - SET: a SoftwareMixerValue in, the change's generation (u64) out.
// - CHANGES: a SoftwareMixerWait in, a SoftwareMixerChanges out: the card's values
//   stored after generation `since` (all of them for 0). With `wait` set and none
//   newer, the request stays pending until one is stored or it is cancelled.
#pragma once

#include "common/ControlProtocol.h"

#include <cstdint>

namespace krv5mixer {

inline constexpr char kSoftwareMixerPath[] = "\\\\.\\KRV5SoftwareMixer";

inline constexpr uint32_t kSoftwareMixerDeviceType = 0x8D5B;
inline constexpr uint32_t IOCTL_SOFTWARE_MIXER_SET =
    krv5::MakeControlCode(kSoftwareMixerDeviceType, 0x801, krv5::kMethodBuffered, krv5::kAccessAny);
inline constexpr uint32_t IOCTL_SOFTWARE_MIXER_CHANGES =
    krv5::MakeControlCode(kSoftwareMixerDeviceType, 0x802, krv5::kMethodBuffered, krv5::kAccessAny);

inline constexpr uint32_t kSoftwareMixerNameChars = 64;  // terminating zero included
inline constexpr uint32_t kSoftwareMixerMaxChannels = 2;
// Values a card keeps; one CHANGES reply carries all of them.
inline constexpr uint32_t kSoftwareMixerMaxValues = 16;

// One control's values, named by the control's name ("Wave Volume").
struct SoftwareMixerValue {
    uint32_t card;
    char name[kSoftwareMixerNameChars];
    uint32_t count;  // 1 or 2
    uint32_t values[kSoftwareMixerMaxChannels];
    uint64_t generation;  // in replies: when it was stored
};
static_assert(sizeof(SoftwareMixerValue) == 88);

struct SoftwareMixerWait {
    uint32_t card;
    uint32_t wait;  // nonzero: pend until something newer is stored
    uint64_t since;
};
static_assert(sizeof(SoftwareMixerWait) == 16);

struct SoftwareMixerChanges {
    uint64_t generation;  // the newest generation of the store when answered
    uint32_t count;
    uint32_t reserved;
    SoftwareMixerValue values[kSoftwareMixerMaxValues];
};
static_assert(sizeof(SoftwareMixerChanges) == 16 + 16 * 88);

} // namespace krv5mixer
