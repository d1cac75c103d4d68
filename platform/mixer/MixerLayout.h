// The mixer device a topology filter makes: destinations from its output pins,
// source lines from the pins that feed each destination's sum or selector, and one
// control per volume, mute and selector node on the way. Lines the system's
// software mixer would add (Wave, Synth, and with 3D sound the 3D-audio
// component's two lines) get controls whose values the backend keeps itself.
#pragma once

#include "platform/mixer/MixerFilter.h"
#include "platform/mixer/MixerTypes.h"
#include "platform/mixer/VolumeScale.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krv5mixer {

enum class ControlRole { Volume, Mute, Mux };

inline constexpr uint32_t kNoNode = 0xFFFFFFFF;

struct LayoutControl {
    ControlInfo info;
    ControlRole role = ControlRole::Volume;
    uint32_t node = kNoNode;  // kNoNode: the backend keeps the value
    DbRange range;            // volume nodes
    std::vector<uint32_t> muxInputs;  // selector: the input pin of each item
    std::vector<ListText> texts;      // selector: one per item

    bool IsKept() const { return node == kNoNode; }
};

struct MixerLayout {
    std::vector<LineInfo> destinations;
    std::vector<std::vector<LineInfo>> sources;  // per destination, by source index
    std::vector<LayoutControl> controls;         // by control id
};

// Line ids: a destination's is its index; a source's carries its index above.
constexpr uint32_t SourceLineId(uint32_t destination, uint32_t source)
{
    return ((source + 1) << 16) | destination;
}

// Probes the filter's nodes (channel count, volume ranges) while it builds.
bool BuildMixerLayout(const FilterDescription& description, bool threeDSound, IMixerFilter& filter,
                      MixerLayout* layout, std::string* error);

} // namespace krv5mixer
