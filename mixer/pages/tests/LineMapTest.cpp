// The line map of each board and 3D mode, the names the card model's opening writes,
// and the record selector's items matched to the record sources.
#include "mixer/pages/LineMap.h"
#include "mixer/model/tests/ModelFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace krv5pages {
namespace {

// Collects each row's source in row order, so a whole list is compared at once, including the -1
// of the first row.
std::vector<int> Sources(const std::vector<LineMapRow>& rows)
{
    std::vector<int> sources;
    for (const LineMapRow& row : rows) {
        sources.push_back(row.source);
    }
    return sources;
}

TEST(LineMap, EachBoardAndModeHasItsOwnList)
{
    struct Case {
        Board board;
        bool sound3d;
        std::vector<int> sources;
    };
    // With 3D on, every expected source of 2 or above is two higher than with it off; sources 0
    // and 1 stay put, e.g. 5.1's second row goes from 2 to 4.
    const Case cases[] = {
        {Board::FivePointOne, false, {-1, 2, 3, 5, 4, 0, 1, 7, 8, 9, 6}},
        {Board::FivePointOne, true, {-1, 4, 5, 7, 6, 0, 1, 9, 10, 11, 8}},
        {Board::SevenPointOne, false, {-1, 2, 3, 5, 4, 6, 0, 1, 8, 9, 10, 7}},
        {Board::SevenPointOne, true, {-1, 4, 5, 7, 6, 8, 0, 1, 10, 11, 12, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.board == Board::SevenPointOne ? "7.1" : "5.1") << " 3D " << c.sound3d);
        const std::vector<LineMapRow> rows = LineMap(c.board, c.sound3d);
        EXPECT_EQ(Sources(rows), c.sources);
        EXPECT_EQ(rows.front().textId, 137);
        EXPECT_EQ(rows.back().textId, 147);
        // The playback page's columns, then the Sources page's six.
        const size_t playback = PlaybackColumnCount(c.board);
        // The 5.1 lists hold 11 rows, so 11 - 6 = 5 playback columns; the 7.1 lists hold 12, so 6.
        EXPECT_EQ(rows.size() - playback, 6u);
        EXPECT_EQ(rows[playback].textId, 142) << "the Sources page starts with wave";
    }
    // Row 5 is the one the 7.1 list has beyond the 5.1 list, source 6 with 3D off.
    EXPECT_EQ(LineMap(Board::SevenPointOne, false)[5].textId, 155) << "back surround";
    EXPECT_EQ(BoardFromSubsystem(0x1145), Board::SevenPointOne);
    EXPECT_EQ(BoardFromSubsystem(0x1147), Board::FivePointOne);
    // An id of 0 still yields 5.1.
    EXPECT_EQ(BoardFromSubsystem(0), Board::FivePointOne);
}

TEST(LineMap, ATextThatDoesNotLoadLeavesItsLineToTheNextText)
{
    using krv5model::test::ModelRig;
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    // Master, then sources 0 and 2 of the scripted card.
    const std::vector<LineMapRow> rows = {{137, -1}, {138, 0}, {139, 2}};
    const std::map<int, std::string> texts = {{137, "Master"}, {139, "Rear"}}; // 138 is missing
    // The lookup gives nullopt for any id missing from the map, which stands for a text that did
    // not load.
    const int named = NameLines(*rig.model, rows, [&](int id) -> std::optional<std::string> {
        const auto text = texts.find(id);
        return text == texts.end() ? std::nullopt : std::optional<std::string>(text->second);
    });
    // Only the texts that loaded are counted: 2 of the 3 rows.
    EXPECT_EQ(named, 2);
    krv5model::MixerLineRecord* line = nullptr;
    ASSERT_TRUE(rig.model->GetLine(0, -1, &line));
    EXPECT_STREQ(line->line.szShortName, "Master");
    ASSERT_TRUE(rig.model->GetLine(0, 0, &line));
    EXPECT_STREQ(line->line.szShortName, "Rear") << "the next text names the skipped row's line";
    ASSERT_TRUE(rig.model->GetLine(0, 2, &line));
    // Source 2 keeps the scripted card's own name because the text meant for it went to source 0.
    EXPECT_STREQ(line->line.szShortName, "CD") << "untouched";
}

TEST(LineMap, ANameLongerThanTheFieldIsCutWithItsTerminator)
{
    krv5model::test::ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    NameLines(*rig.model, {{137, -1}}, [](int) { return std::optional<std::string>(std::string(40, 'x')); });
    krv5model::MixerLineRecord* line = nullptr;
    ASSERT_TRUE(rig.model->GetLine(0, -1, &line));
    // 40 characters go in, 15 come back, which leaves room for the terminator.
    EXPECT_EQ(std::string(line->line.szShortName), std::string(15, 'x'));
}

TEST(LineMap, EachRecordSourceSelectsTheItemOfItsName)
{
    const std::vector<std::string> sources = {"Mix", "SPDIF", "Mic", "Aux", "Line", "CD"};
    std::vector<std::string> reversed(sources.rbegin(), sources.rend());
    using Items = std::vector<std::optional<uint32_t>>;
    // The first argument gives the sources and the second the items; each source gets the index of
    // the equal name, so "Mix" is found at index 5 of the reversed list.
    EXPECT_EQ(RecordSelectItems(sources, sources), (Items{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(RecordSelectItems(sources, reversed), (Items{5, 4, 3, 2, 1, 0}));
    // Names compare exactly; a source without an item gets none.
    EXPECT_EQ(RecordSelectItems({"Mic", "cd", "Line"}, {"Line", "CD", "Mic"}),
              (Items{2, std::nullopt, 0}));
}

} // namespace
} // namespace krv5pages
