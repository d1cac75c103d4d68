// The static part of the wave filter: its pins, nodes, the two connection lists and
// the data ranges of its pins. Internal to the wave miniport.
#pragma once

#include "platform/portcls/PortCls.h"

// ---- Pins ---------------------------------------------------------------------
enum WAVE_PIN : ULONG {
    WAVE_PIN_RENDER = 0,         // multichannel PCM
    WAVE_PIN_RENDER_BRIDGE = 1,  // to the topology filter's wave input
    WAVE_PIN_CAPTURE = 2,
    WAVE_PIN_CAPTURE_BRIDGE = 3, // from the topology filter's record output
    WAVE_PIN_AC3 = 4,            // AC-3 data over S/PDIF
};
inline constexpr ULONG WAVE_PIN_COUNT = 5;

// ---- Nodes --------------------------------------------------------------------
enum WAVE_NODE : ULONG {
    WAVE_NODE_ADC = 0,
    WAVE_NODE_DAC = 1,
    WAVE_NODE_SUM = 2,
};
inline constexpr ULONG WAVE_NODE_COUNT = 3;

inline constexpr ULONG WAVE_RENDER_RANGE_COUNT = 9;

// AC-3 data carried over S/PDIF (wave format tag WAVE_FORMAT_DOLBY_AC3_SPDIF),
// which older kernel-streaming headers do not name.
#ifndef STATIC_KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF
#define STATIC_KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF \
    0x00000092, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71
DEFINE_GUID_FROM_STATIC(KSDATAFORMAT_SUBTYPE_DOLBY_AC3_SPDIF);
#endif

// The full filter, and the reduced one the oldest WDM levels get with 3D sound on
// (the AC-3 pin connected to nothing).
extern const PCFILTER_DESCRIPTOR WAVE_FILTER_FULL;
extern const PCFILTER_DESCRIPTOR WAVE_FILTER_REDUCED;
