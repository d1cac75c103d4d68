// What a topology pin is called on the mixer interface and what kind of line it
// makes, from its name identifier (or, failing that, its category). The display
// texts of the card's own name identifiers are ours to choose: the mixer program
// finds its lines by position, and only the record page matches names, against
// the selector's item texts, which come from the same table.
#pragma once

#include "common/KsProtocol.h"
#include "platform/mixer/MixerFilter.h"
#include "platform/mixer/MixerTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krv5mixer {

struct LineName {
    std::string shortName;
    std::string name;
    uint32_t componentType;
};

// The pin that bridges the wave filter's render side into the mix.
extern const kswire::Guid kLegacyAudioConnector;  // KSNODETYPE_LEGACY_AUDIO_CONNECTOR
extern const kswire::Guid kSpeakerCategory;      // KSNODETYPE_SPEAKER

// The text cut to fit a name field of `chars` characters with its terminating zero.
std::string FitName(std::string text, size_t chars);

LineName WaveLineName();
LineName NameOfSourcePin(const FilterPin& pin, uint32_t pinId);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, any case).
std::optional<kswire::Guid> ParseGuid(std::string_view text);

} // namespace krv5mixer
