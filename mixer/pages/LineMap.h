// The line map: which source line of the card's playback destination each logical
// channel of the mixer pages shows. The card lists its lines by board, and with 3D
// sound on at start-up the driver puts two more source lines ahead of the channels.
#pragma once

#include "mixer/model/MixerModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace krv5pages {

enum class Board { FivePointOne, SevenPointOne };

// The 7.1 board carries subsystem id 0x1145; every other id is the 5.1 board.
Board BoardFromSubsystem(uint16_t subsystemId);

struct LineMapRow {
    int textId;  // the channel's name in the string table
    int source;  // source index in destination 0; -1 is the master line itself
};

// The board's rows in their fixed order: master, front, rear, center, LFE, (back
// surround on the 7.1 board), wave, synth, aux, line, CD, mic.
std::vector<LineMapRow> LineMap(Board board, bool sound3dAtStart);

// The playback page shows the first rows (5 or 6); the Sources page the six after them.
size_t PlaybackColumnCount(Board board);

// Writes each row's text into its line's short name, as the card model's opening
// does. A text that does not load leaves the position where it is, so the next
// text names that line. Returns the number of lines named.
using TextLoader = std::function<std::optional<std::string>(int textId)>;
int NameLines(krv5model::CMixerModel& model, const std::vector<LineMapRow>& rows,
              const TextLoader& loadText);

// For each record source (by its line name), the selector item of the same name:
// what the source's select button stands for. nullopt where no item matches.
std::vector<std::optional<uint32_t>> RecordSelectItems(const std::vector<std::string>& sourceNames,
                                                       const std::vector<std::string>& itemNames);

} // namespace krv5pages
