// What the mixer model keeps of a device: one record per control with its value
// (and list-text) buffers, one per line, one per destination with its source lines.
#pragma once

#include "mixer/model/MixerApiTypes.h"

#include <cstdint>
#include <vector>

namespace krv5model {

// A control's value layout, from its type.
enum ValueKind : uint32_t {
    kKindNone = 0,
    kKindBoolean = 1,
    kKindSigned = 2,
    kKindUnsigned = 4,
    kKindListText = 8,
};

// The layout of a control type (MIXERCONTROL_CONTROLTYPE_*); kKindNone for a type
// the model does not read.
uint32_t ValueKindOf(uint32_t controlType);

// Meters are polled, not notified: every type of the meter class (top four bits 1).
inline bool IsMeterType(uint32_t controlType) { return (controlType & 0xF0000000) == 0x10000000; }

struct MixerControlRecord {
    MIXERCONTROLA info{};
    MIXERCONTROLDETAILS values{};  // entry size 4, `count` entries
    MIXERCONTROLDETAILS texts{};   // entry size 72; all zero when the control has no list texts
    uint32_t kind = kKindNone;
    uint32_t count = 0;

    // The buffers the details point to; allocated once by Open.
    std::vector<uint32_t> valueBuffer;
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> textBuffer;

    uint32_t* Values() { return valueBuffer.data(); }
    const uint32_t* Values() const { return valueBuffer.data(); }
    bool IsMeter() const { return IsMeterType(info.dwControlType); }
};

struct MixerLineRecord {
    MIXERLINEA line{};
    std::vector<MixerControlRecord> controls;

    bool IsHidden() const { return (line.dwUser & kLineHidden) != 0; }
};

struct MixerDestinationRecord : MixerLineRecord {
    std::vector<MixerLineRecord> sources;  // by source number
};

} // namespace krv5model
