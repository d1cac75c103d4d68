// A user whose default locale is not among the offered languages (Swiss German). Runs
// only where ctest sets the user's locale and names the id it must give.
#include <gtest/gtest.h>

#include "LocaleGuard.h"
#include "mixer/app/LanguageTable.h"
#include "mixer/resources/Resource.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

class UserDefaultLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* const expected = std::getenv("KRV5_EXPECTED_USER_LCID");
        if (expected == nullptr) {
            GTEST_SKIP() << "runs under ctest's mixer_app_swiss_german_user only";
        }
        m_expected = static_cast<LCID>(std::strtoul(expected, nullptr, 0));
    }

    LCID m_expected = 0;
    LocaleGuard m_restore;
};

TEST_F(UserDefaultLocale, IsCurrentWithTheRuntimeLocaleOfItsPrimaryLanguageAndNoOfferedLanguageMatches)
{
    ASSERT_EQ(::GetUserDefaultLCID(), m_expected);
    const CLanguageTable table;
    EXPECT_EQ(table.GetCurrentLanguage(), m_expected);
    EXPECT_EQ(::GetThreadLocale(), m_expected);
    EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)).rfind("German_", 0), 0u) << std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(FormatThreeAndAHalf(), "3,500");

    // The Misc page selects the list item whose id is current: none is.
    for (int index = 0; index < table.GetLanguageCount(); ++index) {
        LCID id = 0;
        char name[64];
        if (table.GetLanguage(index, &id, name, sizeof name)) {
            EXPECT_NE(id, table.GetCurrentLanguage()) << name;
        }
    }
}

// Texts are taken only from a block in exactly the wanted language, so the loader's own
// fallback through the user's language does not turn these into German.
TEST_F(UserDefaultLocale, LanguagesWithoutTextsOfTheirOwnShowEnglish)
{
    CLanguageTable table;
    EXPECT_EQ(table.LoadText(IDS_TAB_PLAYBACK).str(), " &Playback ") << "Swiss German has no texts of its own";
    ASSERT_TRUE(table.SetLanguage(1030));
    EXPECT_EQ(table.LoadText(IDS_TAB_PLAYBACK).str(), " &Playback ") << "Danish";
    EXPECT_EQ(table.LoadText(IDC_DIGIN_MONITOR).str(), "DigIN Monitor");
    ASSERT_TRUE(table.SetLanguage(1031));
    EXPECT_EQ(table.LoadText(IDS_TAB_PLAYBACK).str(), "&Wiedergabe");
}

} // namespace
