// The language table: the offered languages, what making one current changes, and how a
// text is looked up, cut and converted.
#include <gtest/gtest.h>

#include "LocaleGuard.h"
#include "mixer/app/LanguageTable.h"
#include "mixer/resources/Resource.h"

#include <clocale>
#include <cstring>
#include <string>

namespace {

constexpr LCID kEnglish = 1033;
constexpr LCID kGerman = 1031;

// Each test changes the thread's and the runtime's locale, so the guard is held for the whole
// test.
class LanguageTableTest : public ::testing::Test {
protected:
    LocaleGuard m_restore;
};

TEST_F(LanguageTableTest, WithoutAUserDefaultTheLanguageIsEnglish)
{
    // An LCID of 0 falls back to English, and the thread locale follows.
    const CLanguageTable table(0);
    EXPECT_EQ(table.GetCurrentLanguage(), kEnglish);
    EXPECT_EQ(::GetThreadLocale(), kEnglish);
}

TEST_F(LanguageTableTest, TheUserDefaultIsCurrentAtConstruction)
{
    const CLanguageTable table;
    EXPECT_EQ(table.GetCurrentLanguage(), ::GetUserDefaultLCID());
}

// Every offered language, in the Misc page's order: its own number format, and its own
// texts or, for the six without texts, the English ones.
TEST_F(LanguageTableTest, EachOfferedLanguageFormatsNumbersItsOwnWayAndShowsItsTextsOrEnglish)
{
    // Each row is in the table's index order. runtimeLocale is only a prefix of the name setlocale
    // reports.
    const struct {
        LCID id;
        const char* runtimeLocale; // how the runtime names the locale it chose
        const char* number;
        const char* playbackTab;
    } cases[] = {
        {1030, "Danish_", "3,500", " &Playback "},
        {1031, "German_", "3,500", "&Wiedergabe"},
        {1033, "English_", "3.500", " &Playback "},
        {1034, "Spanish_", "3,500", "  &Master  "},
        {1036, "French_", "3,500", "  &Master  "},
        {1040, "Italian_", "3,500", " &Master "},
        {1043, "Dutch_", "3,500", " &Master "},
        {1044, "Norwegian", "3,500", " &Playback "},
        {1045, "Polish_", "3,500", " &Playback "},
        {1046, "Portuguese_", "3,500", " &Playback "},
        {1035, "Finnish_", "3,500", " &Playback "},
        {1053, "Swedish_", "3,500", " &Playback "},
    };
    CLanguageTable table(kEnglish);
    ASSERT_EQ(table.GetLanguageCount(), static_cast<int>(std::size(cases)));
    for (int index = 0; index < table.GetLanguageCount(); ++index) {
        const auto& expected = cases[index];
        SCOPED_TRACE(expected.id);
        LCID id = 0;
        char name[64] = {};
        ASSERT_TRUE(table.GetLanguage(index, &id, name, sizeof name));
        EXPECT_EQ(id, expected.id);
        EXPECT_GT(std::strlen(name), 0u);

        ASSERT_TRUE(table.SetLanguage(id));
        EXPECT_EQ(table.GetCurrentLanguage(), id);
        EXPECT_EQ(::GetThreadLocale(), id);
        // rfind at position 0 checks that the runtime's locale name starts with the expected
        // prefix.
        EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)).rfind(expected.runtimeLocale, 0), 0u)
            << std::setlocale(LC_ALL, nullptr);
        EXPECT_EQ(FormatThreeAndAHalf(), expected.number);
        // Languages without their own texts show the English tab title " &Playback ".
        EXPECT_EQ(table.LoadText(IDS_TAB_PLAYBACK).str(), expected.playbackTab);
    }
}

TEST_F(LanguageTableTest, LanguagesAreNamedInTheirOwnLanguage)
{
    const CLanguageTable table(kEnglish);
    LCID id = 0;
    char name[64] = {};
    // In the table's order, index 1 is German and index 2 is English.
    ASSERT_TRUE(table.GetLanguage(1, &id, name, sizeof name));
    EXPECT_EQ(id, kGerman);
    EXPECT_STREQ(name, "Deutsch");
    ASSERT_TRUE(table.GetLanguage(2, &id, name, sizeof name));
    EXPECT_STREQ(name, "English");
}

TEST_F(LanguageTableTest, AnIndexOutsideTheTableOrANameThatDoesNotFitGivesNoLanguage)
{
    const CLanguageTable table(kEnglish);
    // The start values show that a failed lookup writes neither the id nor the name.
    LCID id = 0x1234;
    char name[64] = "kept";
    EXPECT_FALSE(table.GetLanguage(-1, &id, name, sizeof name));
    EXPECT_FALSE(table.GetLanguage(table.GetLanguageCount(), &id, name, sizeof name));
    char tiny[3] = {};
    // "Deutsch" needs 8 bytes with its zero, so a 3-byte buffer fails.
    EXPECT_FALSE(table.GetLanguage(1, &id, tiny, sizeof tiny)) << "\"Deutsch\" does not fit in 3 bytes";
    EXPECT_EQ(id, 0x1234u);
    EXPECT_STREQ(name, "kept");
}

TEST_F(LanguageTableTest, ALanguageTheSystemDoesNotKnowChangesNothing)
{
    CLanguageTable table(kGerman);
    const std::string runtime = std::setlocale(LC_ALL, nullptr);
    // 0x7FFF is not a locale the system knows, so the table, the thread and the runtime all stay
    // German.
    EXPECT_FALSE(table.SetLanguage(0x7FFF));
    EXPECT_EQ(table.GetCurrentLanguage(), kGerman);
    EXPECT_EQ(::GetThreadLocale(), kGerman);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), runtime);
}

TEST_F(LanguageTableTest, TheDigitalInputMonitorIsGermanInEveryLanguage)
{
    CLanguageTable table(kEnglish);
    for (const LCID id : {1030, 1031, 1033, 1034, 1036, 1040, 1043, 1044, 1045, 1046, 1035, 1053}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(table.SetLanguage(id));
        // This text is the same in every offered language.
        EXPECT_EQ(table.LoadText(IDC_DIGIN_MONITOR).str(), "DigIN Monitor");
    }
}

TEST_F(LanguageTableTest, ATextIsCutToTheBufferWithItsTerminatingZero)
{
    const CLanguageTable table(kEnglish);
    char text[8];
    std::memset(text, 'x', sizeof text);
    // An 8-byte buffer takes 7 characters plus the zero. The 'x' fill shows that the zero is
    // written.
    ASSERT_TRUE(table.LoadText(IDS_SPEAKERS_STEREO, text, sizeof text));
    EXPECT_STREQ(text, "Stereo ");

    // A one-byte buffer gets only the zero. A size of 0 or a null buffer fails.
    char one[1] = {'x'};
    ASSERT_TRUE(table.LoadText(IDS_SPEAKERS_STEREO, one, sizeof one));
    EXPECT_EQ(one[0], '\0');
    EXPECT_FALSE(table.LoadText(IDS_SPEAKERS_STEREO, one, 0));
    EXPECT_FALSE(table.LoadText(IDS_SPEAKERS_STEREO, nullptr, 8));
}

TEST_F(LanguageTableTest, ATextNoLanguageHasIsNotFoundAndTheBufferKeepsItsContent)
{
    const CLanguageTable table(kGerman);
    // None of these ids has a text, so the buffer keeps its content and the string form is empty.
    for (const UINT id : {0u, 157u, 162u, 999u, 1086u, 0xDFFFu, 0xE101u}) {
        SCOPED_TRACE(id);
        char text[16] = "kept";
        EXPECT_FALSE(table.LoadText(id, text, sizeof text));
        EXPECT_STREQ(text, "kept");
        EXPECT_TRUE(table.LoadText(id).IsEmpty());
    }
}

TEST_F(LanguageTableTest, FrameworkTextsComeFromTheFrameworksLoaderAndAreCutTheSameWay)
{
    const CLanguageTable table(kGerman);
    char text[9];
    // 0xE100 lies in the framework's range; 9 bytes hold 8 characters and the zero.
    ASSERT_TRUE(table.LoadText(0xE100, text, sizeof text));
    EXPECT_STREQ(text, "Framewor");
    EXPECT_EQ(table.LoadText(0xE100).str(), "Framework text");
}

// The conversion follows the thread's language: a German text with umlauts arrives in
// its code page (1252), one byte per character.
TEST_F(LanguageTableTest, TextsArriveInTheCodePageOfTheLanguage)
{
    const CLanguageTable table(kGerman);
    // Each umlaut arrives as a single byte in the expected string.
    EXPECT_EQ(table.LoadText(IDS_SPEAKERS_HEADPHONE).str(), "Kopfh\xF6rer");
}

} // namespace
