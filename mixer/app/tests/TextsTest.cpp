// Every built-in text in every language, byte for byte, against one data file: what a
// language lacks comes from English, and what English lacks from German.
#include <gtest/gtest.h>

#include "LocaleGuard.h"
#include "mixer/app/LanguageTable.h"

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The data file is included as one string literal, so the test reads no files at run time.
constexpr std::string_view kExpectedTexts =
#include "ExpectedTexts.inc"
    ;

// The data file's columns after the id.
constexpr std::array<LCID, 6> kLanguages = {1033, 1031, 1034, 1036, 1040, 1043};
// These columns are the fallback sources: an empty cell first takes English, then German.
constexpr size_t kEnglishColumn = 0;
constexpr size_t kGermanColumn = 1;

struct ExpectedText {
    UINT id;
    std::array<std::string, kLanguages.size()> texts; // UTF-8, empty where the language has none
};

// Only a backslash followed by 'n' becomes a newline; every other character is kept. For example,
// "a\nb" becomes "a", a newline and "b", and a lone trailing backslash stays.
std::string Unescape(const std::string& cell)
{
    std::string text;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size() && cell[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else {
            text += cell[i];
        }
    }
    return text;
}

std::vector<ExpectedText> ParseExpectedTexts()
{
    std::vector<ExpectedText> rows;
    std::istringstream lines{std::string(kExpectedTexts)};
    std::string line;
    while (std::getline(lines, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream cells(line);
        std::string cell;
        std::getline(cells, cell, '\t');
        // The first tab-separated cell is the numeric id. std::stoul throws on a non-number, which
        // fails the test.
        ExpectedText row{static_cast<UINT>(std::stoul(cell)), {}};
        for (std::string& text : row.texts) {
            std::getline(cells, cell, '\t');
            text = Unescape(cell);
        }
        rows.push_back(row);
    }
    return rows;
}

// All six languages write in code page 1252.
std::string ToWindows1252(const std::string& utf8)
{
    // This first call only sizes the text. With MB_ERR_INVALID_CHARS, invalid UTF-8 makes it
    // return 0, so the result is empty.
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, 0);
    std::wstring text(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), wide);
    BOOL lossy = FALSE;
    // lossy is set when some character has no form in code page 1252, and the EXPECT below reports
    // the UTF-8 text.
    const int size = ::WideCharToMultiByte(1252, 0, text.data(), wide, nullptr, 0, nullptr, &lossy);
    std::string ansi(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(1252, 0, text.data(), wide, ansi.data(), size, nullptr, &lossy);
    EXPECT_FALSE(lossy) << utf8;
    return ansi;
}

TEST(Texts, TheDataFileHoldsTheWholeTableAndEnglishLacksOnlyTheDigitalInputMonitor)
{
    const std::vector<ExpectedText> rows = ParseExpectedTexts();
    // The file must hold 66 rows, and only id 1052 may lack an English text.
    ASSERT_EQ(rows.size(), 66u);
    for (const ExpectedText& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.texts[kEnglishColumn].empty(), row.id == 1052);
    }
}

TEST(Texts, EveryTextInEveryLanguageIsExactlyTheTablesText)
{
    const LocaleGuard restore;
    CLanguageTable table(1033);
    const std::vector<ExpectedText> rows = ParseExpectedTexts();
    for (size_t column = 0; column < kLanguages.size(); ++column) {
        // Each language is switched on in turn on the same table, and every row is then read in
        // it.
        ASSERT_TRUE(table.SetLanguage(kLanguages[column]));
        for (const ExpectedText& row : rows) {
            SCOPED_TRACE(::testing::Message() << "language " << kLanguages[column] << ", text " << row.id);
            std::string expected = row.texts[column];
            // This follows the same fallback order as the table. For example, a row empty in a
            // column and in English expects its German text.
            if (expected.empty()) {
                expected = row.texts[kEnglishColumn];
            }
            if (expected.empty()) {
                expected = row.texts[kGermanColumn];
            }
            char text[1024];
            ASSERT_TRUE(table.LoadText(row.id, text, sizeof text));
            // LoadText yields code-page-1252 bytes, so the UTF-8 expectation is converted before
            // comparing.
            EXPECT_EQ(std::string(text), ToWindows1252(expected));
        }
    }
}

} // namespace
