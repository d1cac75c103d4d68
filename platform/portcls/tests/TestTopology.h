// A tiny topology miniport for the port's tests: line in -> volume node 0 -> mute
// node 1 -> speaker, with a component id on the filter. What its handlers saw is
// recorded in LastRequest().
#pragma once

#include "platform/portcls/PortCls.h"

namespace testtopo {

inline constexpr ULONG kVolumeNode = 0;
inline constexpr ULONG kMuteNode = 1;
inline constexpr LONG kMinimum = LONG(0xFFD18000); // -46.5 dB
inline constexpr LONG kStep = 0x18000;             // 1.5 dB

DEFINE_GUID(kManufacturer, 0x5A1E7C10, 0x3B2D, 0x4F6E, 0x8A, 0x91, 0x0C, 0x2B, 0x4D, 0x6F, 0x81, 0xA3);

struct Seen {
    int calls = 0;
    PUNKNOWN majorTarget = nullptr;
    ULONG node = 0;
    ULONG verb = 0;
    ULONG instanceSize = 0;
    LONG channel = 0;
    ULONG valueSize = 0;
};

Seen& LastRequest();

NTSTATUS NewTopologyMiniport(PUNKNOWN* unknown);

}  // namespace testtopo
