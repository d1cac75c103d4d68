/*
 * Maps each logical channel of the mixer pages to a source index of destination 0 from one table,
 * choosing the table's column by board and start-up 3D value. The resulting rows also drive
 * renaming lines in the model. Record-source names are matched to selector item names by exact
 * string equality.
 */
#include "mixer/pages/LineMap.h"

#include <algorithm>
#include <cstring>

namespace krv5pages {
namespace {

struct Channel {
    int textId;
    int sources[4]; // 5.1 3D off, 5.1 3D on, 7.1 3D off, 7.1 3D on
    bool backSurround;
};

constexpr Channel kChannels[] = {
    {137, {-1, -1, -1, -1}, false}, // master
    {138, {2, 4, 2, 4}, false},     // front
    {139, {3, 5, 3, 5}, false},     // rear
    {140, {5, 7, 5, 7}, false},     // center
    {141, {4, 6, 4, 6}, false},     // LFE
    {155, {-1, -1, 6, 8}, true},    // back surround, 7.1 board only
    {142, {0, 0, 0, 0}, false},     // wave
    {143, {1, 1, 1, 1}, false},     // synth
    {144, {7, 9, 8, 10}, false},    // aux
    {145, {8, 10, 9, 11}, false},   // line
    {146, {9, 11, 10, 12}, false},  // CD
    {147, {6, 8, 7, 9}, false},     // mic
};

} // namespace

Board BoardFromSubsystem(uint16_t subsystemId)
{
    return subsystemId == 0x1145 ? Board::SevenPointOne : Board::FivePointOne;
}

std::vector<LineMapRow> LineMap(Board board, bool sound3dAtStart)
{
    const bool sevenOne = board == Board::SevenPointOne;
    // Picks column 0 to 3 of each channel's sources: the 7.1 board adds 2 and 3D at start adds 1.
    // On the 7.1 board with 3D on, front reads source 4 and aux source 10.
    const int column = (sevenOne ? 2 : 0) + (sound3dAtStart ? 1 : 0);
    std::vector<LineMapRow> rows;
    for (const Channel& channel : kChannels) {
        // The back-surround row is kept only on the 7.1 board, so the 5.1 map is one row shorter.
        if (!channel.backSurround || sevenOne) {
            rows.push_back({channel.textId, channel.sources[column]});
        }
    }
    return rows;
}

size_t PlaybackColumnCount(Board board) { return board == Board::SevenPointOne ? 6 : 5; }

int NameLines(krv5model::CMixerModel& model, const std::vector<LineMapRow>& rows,
              const TextLoader& loadText)
{
    int named = 0;
    size_t position = 0;
    for (const LineMapRow& row : rows) {
        const std::optional<std::string> text = loadText(row.textId);
        // A text that fails to load skips the row without advancing position, so the next loaded
        // text names rows[position], the line that was skipped.
        if (!text || position >= rows.size()) {
            continue;
        }
        krv5model::MixerLineRecord* line = nullptr;
        if (model.GetLine(0, rows[position].source, &line)) {
            char* const name = line->line.szShortName;
            const size_t room = sizeof line->line.szShortName;
            // Copies at most room - 1 characters and terminates by hand, because strncpy leaves no
            // terminator when the text fills the field.
            std::strncpy(name, text->c_str(), room - 1);
            name[room - 1] = '\0';
            ++named;
        }
        ++position;
    }
    return named;
}

std::vector<std::optional<uint32_t>> RecordSelectItems(const std::vector<std::string>& sourceNames,
                                                       const std::vector<std::string>& itemNames)
{
    std::vector<std::optional<uint32_t>> items;
    for (const std::string& source : sourceNames) {
        const auto match = std::find(itemNames.begin(), itemNames.end(), source);
        // Gives the index of the first item with the same name, so duplicates in itemNames resolve
        // to the earliest.
        items.push_back(match == itemNames.end()
                            ? std::nullopt
                            : std::optional<uint32_t>(static_cast<uint32_t>(match - itemNames.begin())));
    }
    return items;
}

} // namespace krv5pages
