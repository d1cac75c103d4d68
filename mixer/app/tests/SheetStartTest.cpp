// What the program decides before its sheet shows: the command line's flags, the
// board by subsystem id, the tab accelerators and the keys that switch pages.
#include "mixer/app/BoardModel.h"
#include "mixer/app/MixerCommandLineInfo.h"
#include "mixer/app/SheetKeys.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// As CWinApp::ParseCommandLine hands a command line's parameters to the parser.
std::unique_ptr<CMixerCommandLineInfo> Parse(const char* parameters)
{
    // Parse splits the parameters into items and hands each to ParseParam. An item starting with
    // '/' or '-' goes without that first character and marked as a flag, and the last argument is
    // true only for the final item. For example, "/page 3 extra /minimize" gives ("page", flag),
    // ("3"), ("extra"), ("minimize", flag, last). An empty string gives no items, so no ParseParam
    // call is made.
    auto info = std::make_unique<CMixerCommandLineInfo>();
    const std::vector<CString> items = AfxCommandLineToArgv(parameters);
    for (size_t i = 0; i < items.size(); ++i) {
        const char* item = items[i];
        const bool flag = item[0] == '/' || item[0] == '-';
        info->ParseParam(flag ? item + 1 : item, flag, i + 1 == items.size());
    }
    return info;
}

TEST(MixerCommandLine, FlagsAndTheirValuesByExactName)
{
    // Either prefix makes a flag, and a flag with no value of its own reads as "TRUE". A plain
    // item right after a flag becomes that flag's value ("3" for page), but the next plain item
    // ("extra") is not a name and reads empty.
    EXPECT_TRUE(Parse("/minimize")->HasFlag("minimize"));
    EXPECT_EQ(Parse("-minimize")->Value("minimize"), "TRUE");
    EXPECT_FALSE(Parse("/MINIMIZE")->HasFlag("minimize")) << "names are case-sensitive";
    EXPECT_FALSE(Parse("minimize")->HasFlag("minimize")) << "not a flag";
    const auto info = Parse("/page 3 extra /minimize");
    EXPECT_EQ(info->Value("page"), "3");
    EXPECT_EQ(info->Value("minimize"), "TRUE");
    EXPECT_EQ(info->Value("extra"), "");
    EXPECT_FALSE(Parse("")->HasFlag("minimize"));
}

TEST(BoardModel, TwoKnownBoardsAndNothingElse)
{
    // ASSERT stops the test before a null result would be dereferenced below. Only 0x1147 and
    // 0x1145 are found; a neighbouring id and zero give nothing.
    ASSERT_TRUE(FindBoardModel(0x1147));
    EXPECT_EQ(FindBoardModel(0x1147)->titleTextId, 160);
    EXPECT_EQ(FindBoardModel(0x1147)->board, krv5pages::Board::FivePointOne);
    ASSERT_TRUE(FindBoardModel(0x1145));
    EXPECT_EQ(FindBoardModel(0x1145)->titleTextId, 161);
    EXPECT_STREQ(FindBoardModel(0x1145)->pciPattern, "PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C");
    EXPECT_FALSE(FindBoardModel(0x1146));
    EXPECT_FALSE(FindBoardModel(0));
}

TEST(SheetKeys, EnglishTitlesGiveTheirLettersAndKeysPickPages)
{
    // The letter after each '&' becomes that tab's accelerator, uppercased, so "Spea&ker" gives
    // 'K'. A title with no '&', or with '&' as its last character, gets '-'.
    const TabAccelerators keys = MakeTabAccelerators(
        {" &Playback ", " &Sources  ", "  &Record  ", "  &Digital  ", "   Spea&ker  ", "  &Misc   "});
    EXPECT_EQ(std::string(keys.data()), "PSRDKM");
    EXPECT_EQ(MakeTabAccelerators({"no amp", "tail&"})[0], '-');
    EXPECT_EQ(MakeTabAccelerators({"no amp", "tail&"})[1], '-');

    struct Case {
        SheetKey key;
        std::optional<int> page;
    };
    // The table checks several rules. WM_SYSCHAR matches a letter against the accelerators in
    // either case. F5 through F10 map to pages 0 through 5, under WM_KEYDOWN or WM_SYSKEYDOWN. A
    // key whose modifier field is true, or a plain letter under WM_KEYDOWN, picks no page.
    const Case cases[] = {
        {{WM_SYSCHAR, 'k', false}, 4},   // Alt+K: the Speaker page
        {{WM_SYSCHAR, 'P', false}, 0},
        {{WM_SYSCHAR, 'x', false}, std::nullopt},
        {{WM_SYSCHAR, '-', false}, std::nullopt}, // not a letter or digit
        {{WM_KEYDOWN, VK_F9, false}, 4}, // the fifth tab
        {{WM_KEYDOWN, VK_F5, false}, 0},
        {{WM_SYSKEYDOWN, VK_F10, false}, 5},
        {{WM_KEYDOWN, VK_F11, false}, std::nullopt}, // beyond six pages
        {{WM_KEYDOWN, VK_F5, true}, std::nullopt},   // with a modifier
        {{WM_KEYDOWN, 'P', false}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key.message << " " << c.key.key);
        EXPECT_EQ(PageForKey(c.key, keys, 6), c.page);
    }
    // F8 would be page 3, which does not exist when the page count is 3 (pages 0 to 2).
    EXPECT_EQ(PageForKey({WM_KEYDOWN, VK_F8, false}, keys, 3), std::nullopt) << "three pages";
}

} // namespace
