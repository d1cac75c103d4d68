// CString: bounds of the substring and search operations, trimming, replacing, formatting
// of any length, direct buffer access, and strings from the string table by language.
#include <gtest/gtest.h>

#include "TestResources.h"
#include "platform/mfc/String.h"

#include <climits>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Pairs a label with the CString an operation produced and the text expected, so a table of cases
// reports which one failed.
struct TextCase {
    const char* what;
    CString actual;
    const char* expected;
};

// EXPECT_STREQ compares through CString's conversion to a C string, and the label is printed only
// for a failing case.
void ExpectTexts(std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases) {
        EXPECT_STREQ(c.actual, c.expected) << c.what;
    }
}

// The integer counterpart of TextCase, used for search positions.
struct PositionCase {
    const char* what;
    int actual;
    int expected;
};

TEST(String, SubstringsClampTheirPositionsAndCounts)
{
    // "Hello, world" has 12 characters. Mid(12) starts exactly at the end and gives "", as does
    // anything further out. A negative start is clamped to 0, while a negative count gives "".
    // Mid(1, INT_MAX) uses a count whose sum with the start exceeds INT_MAX.
    const CString s("Hello, world");
    ExpectTexts({
        {"Left(5)", s.Left(5), "Hello"},
        {"Left(0)", s.Left(0), ""},
        {"Left(-3)", s.Left(-3), ""},
        {"Left(99)", s.Left(99), "Hello, world"},
        {"Mid(7)", s.Mid(7), "world"},
        {"Mid(12)", s.Mid(12), ""},
        {"Mid(13)", s.Mid(13), ""},
        {"Mid(-2)", s.Mid(-2), "Hello, world"},
        {"Mid(7, 3)", s.Mid(7, 3), "wor"},
        {"Mid(7, 99)", s.Mid(7, 99), "world"},
        {"Mid(99, 3)", s.Mid(99, 3), ""},
        {"Mid(3, -1)", s.Mid(3, -1), ""},
        {"Mid(1, INT_MAX)", s.Mid(1, INT_MAX), "ello, world"},
        {"Right(5)", s.Right(5), "world"},
        {"Right(0)", s.Right(0), ""},
        {"Right(-1)", s.Right(-1), ""},
        {"Right(99)", s.Right(99), "Hello, world"},
        {"Left of empty", CString().Left(3), ""},
    });
}

TEST(String, SearchesReportMissesAsMinusOne)
{
    const CString s("Hello, world");
    // 'o' sits at 4 and 8, so starting at 5 finds 8, and a start of -5 is treated as 0. Starting
    // at 12, the length, finds nothing. An empty needle is found at the start position itself, and
    // a null needle gives 0. FindOneOf returns 5 because ',' comes before 'w' at 7.
    const PositionCase cases[] = {
        {"Find('o')", s.Find('o'), 4},
        {"Find('o', 5)", s.Find('o', 5), 8},
        {"Find('o', -5)", s.Find('o', -5), 4},
        {"Find('z')", s.Find('z'), -1},
        {"Find('d', 12)", s.Find('d', 12), -1},
        {"Find(\"wor\")", s.Find("wor"), 7},
        {"Find(\"World\") is case-sensitive", s.Find("World"), -1},
        {"Find(\"o\", 99)", s.Find("o", 99), -1},
        {"Find(\"\", 3)", s.Find("", 3), 3},
        {"Find(nullptr)", s.Find(static_cast<LPCSTR>(nullptr)), 0},
        {"ReverseFind('o')", s.ReverseFind('o'), 8},
        {"ReverseFind('z')", s.ReverseFind('z'), -1},
        {"FindOneOf(\",w\")", s.FindOneOf(",w"), 5},
        {"FindOneOf(\"xyz\")", s.FindOneOf("xyz"), -1},
        {"FindOneOf(\"\")", s.FindOneOf(""), -1},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.what;
    }
}

TEST(String, TrimmingRemovesOnlyTheEnds)
{
    // Each case trims a temporary copy, because Trim changes the string it is called on and padded
    // must stay the same for the next case. A character set such as "*-" strips any mix of those
    // characters from the ends.
    const CString padded(" \t a b \r\n");
    ExpectTexts({
        {"Trim", CString(padded).Trim(), "a b"},
        {"TrimLeft", CString(padded).TrimLeft(), "a b \r\n"},
        {"TrimRight", CString(padded).TrimRight(), " \t a b"},
        {"Trim('x')", CString("xxaxbxx").Trim('x'), "axb"},
        {"Trim(\"*-\")", CString("-*-a-*").Trim("*-"), "a"},
        {"TrimLeft('x') of all x", CString("xxx").TrimLeft('x'), ""},
        {"Trim of white space only", CString(" \t\r\n ").Trim(), ""},
        {"Trim of empty", CString().Trim(), ""},
    });
}

TEST(String, EditingCountsWhatItChanged)
{
    struct EditCase {
        const char* what;
        int count;
        CString text;
        int expectedCount;
        const char* expectedText;
    };
    // Runs one operation on a fresh CString built from start and captures both the returned count
    // and the resulting text. The auto parameter lets each case pass its own lambda.
    auto edit = [](const char* what, const char* start, auto operation, int expectedCount,
                   const char* expectedText) {
        CString text(start);
        const int count = operation(text);
        return EditCase{what, count, text, expectedCount, expectedText};
    };
    // Replace scans left to right without overlap, so "aaaa" with "aa" gives 2 replacements. It
    // does not rescan inserted text, so "aXa" becomes "aaXaa". An empty old text replaces nothing
    // and returns 0. Remove returns the number of characters removed. Insert and Delete return the
    // new length; Delete(4, 9) on six characters removes only 2 and returns 4.
    const EditCase cases[] = {
        edit("Replace chars", "Hello", [](CString& s) { return s.Replace('l', 'L'); }, 2, "HeLLo"),
        edit("Replace without overlap", "aaaa", [](CString& s) { return s.Replace("aa", "b"); }, 2, "bb"),
        edit("Replace with a longer text containing the old one", "aXa",
             [](CString& s) { return s.Replace("a", "aa"); }, 2, "aaXaa"),
        edit("Replace of an empty text", "abc", [](CString& s) { return s.Replace("", "x"); }, 0, "abc"),
        edit("Replace with nothing", "a-b-c", [](CString& s) { return s.Replace("-", nullptr); }, 2, "abc"),
        edit("Remove", "Hello, world", [](CString& s) { return s.Remove('l'); }, 3, "Heo, word"),
        edit("Insert past the end appends", "ab", [](CString& s) { return s.Insert(9, "cd"); }, 4, "abcd"),
        edit("Insert a char", "ac", [](CString& s) { return s.Insert(1, 'b'); }, 3, "abc"),
        edit("Delete clamps its count", "abcdef", [](CString& s) { return s.Delete(4, 9); }, 4, "abcd"),
        edit("Delete past the end", "abc", [](CString& s) { return s.Delete(5); }, 3, "abc"),
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(c.count, c.expectedCount) << c.what;
        EXPECT_STREQ(c.text, c.expectedText) << c.what;
    }
    // The operator+ case chains const char*, CString and char operands in both positions.
    ExpectTexts({
        {"MakeUpper", CString("Mixed Case 1").MakeUpper(), "MIXED CASE 1"},
        {"MakeLower", CString("Mixed Case 1").MakeLower(), "mixed case 1"},
        {"MakeReverse", CString("abc").MakeReverse(), "cba"},
        {"operator+", "a" + CString("b") + 'c' + CString("d") + "e", "abcde"},
        {"repeated char", CString('-', 3), "---"},
        {"char and count", CString("abcdef", 3), "abc"},
        {"null pointer", CString(static_cast<LPCSTR>(nullptr)), ""},
    });
}

TEST(String, CharacterAccessRejectsPositionsOutsideTheString)
{
    CString s("abc");
    // Position 3 of "abc" is the terminating zero, which GetAt may read but SetAt may not
    // overwrite. Positions 4 and -1 are outside the string and throw.
    EXPECT_EQ(s[1], 'b');
    EXPECT_EQ(s.GetAt(3), '\0') << "the terminating zero is readable";
    EXPECT_THROW(s.GetAt(4), std::out_of_range);
    EXPECT_THROW(s.GetAt(-1), std::out_of_range);
    EXPECT_THROW(s.SetAt(3, 'x'), std::out_of_range);
    s.SetAt(0, 'A');
    EXPECT_STREQ(s, "Abc");
}

TEST(String, ComparisonsOrderLikeStrcmpAndIgnoreCaseOnRequest)
{
    const CString apple("apple");
    // Ordering follows character codes as strcmp does: 'A' (65) is below 'a' (97), so "apple" is
    // greater than "Apple" and "Zebra" is less than "apple". A null argument sorts below any text.
    EXPECT_EQ(apple.Compare("apple"), 0);
    EXPECT_LT(apple.Compare("banana"), 0);
    EXPECT_GT(apple.Compare("Apple"), 0) << "upper case sorts first";
    EXPECT_EQ(apple.CompareNoCase("APPLE"), 0);
    EXPECT_LT(apple.CompareNoCase("Banana"), 0);
    EXPECT_GT(apple.Compare(nullptr), 0);
    EXPECT_TRUE(apple == "apple");
    EXPECT_TRUE("apple" == apple);
    EXPECT_TRUE(apple != CString("apples"));
    EXPECT_TRUE(apple < CString("apples"));
    EXPECT_TRUE("Zebra" < apple);

    // std::map orders keys with operator<, so "lang" comes before "minimize", and lookups are
    // case-sensitive.
    std::map<CString, CString> flags = {{"minimize", "TRUE"}, {"lang", "1031"}};
    EXPECT_EQ(flags.begin()->first, "lang");
    EXPECT_EQ(flags.count("minimize"), 1u);
    EXPECT_EQ(flags.count("MINIMIZE"), 0u);
}

TEST(String, FormatHandlesAnyLength)
{
    // The lengths sit on either side of 256 and go up to 100000. Format replaces the old "old",
    // while AppendFormat adds to the end; %05.1f turns 2.5 into "002.5".
    for (const int length : {0, 1, 255, 256, 257, 100000}) {
        SCOPED_TRACE(length);
        const std::string text(static_cast<size_t>(length), 'x');
        CString s("old");
        s.Format("%s", text.c_str());
        EXPECT_EQ(s.str(), text);
        s.AppendFormat("<%d|%05.1f>%s", 42, 2.5, text.c_str());
        EXPECT_EQ(s.str(), text + "<42|002.5>" + text);
    }
    CString fromTable;
    // Given a string id, Format loads IDS_VOLUME_FORMAT ("Volume %d%% on %s") and fills it with 80
    // and "Front".
    fromTable.Format(IDS_VOLUME_FORMAT, 80, "Front");
    EXPECT_STREQ(fromTable, "Volume 80% on Front");
}

TEST(String, AFormatThatCannotBeUsedThrowsAndKeepsTheString)
{
    CString s("kept");
    // A null format and an id with no string both throw invalid_argument, and s still reads "kept"
    // afterwards.
    EXPECT_THROW(s.Format(static_cast<LPCSTR>(nullptr)), std::invalid_argument);
    EXPECT_THROW(s.Format(IDS_UNUSED, 1), std::invalid_argument);
    EXPECT_STREQ(s, "kept");
}

TEST(String, BuffersTakeTheirLengthOnRelease)
{
    CString s("abc");
    // GetBuffer(16) gives room for the 13-character copy. ReleaseBuffer with no argument measures
    // up to the first zero and sets the length to 13.
    char* buffer = s.GetBuffer(16);
    lstrcpyA(buffer, "a longer text");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "a longer text");
    EXPECT_EQ(s.GetLength(), 13);

    // A request smaller than the text keeps the text. ReleaseBuffer(8) cuts the text to "a
    // longer", and 99 is clamped so the length stays 8.
    EXPECT_STREQ(s.GetBuffer(2), "a longer text") << "a smaller request keeps the text";
    s.ReleaseBuffer(8);
    EXPECT_STREQ(s, "a longer");
    s.ReleaseBuffer(99);
    EXPECT_EQ(s.GetLength(), 8) << "a length past the buffer is clamped";

    // GetBufferSetLength fixes the length at 3 at once, so writing index 2 turns "a l" into "a Z".
    buffer = s.GetBufferSetLength(3);
    buffer[2] = 'Z';
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(s, "a Z");
}

TEST(String, TokenizeSkipsRunsOfSeparators)
{
    const CString s("  a, b,,c ");
    std::vector<std::string> tokens;
    int position = 0;
    // Each call moves position past the token it returns, skipping runs of ", " such as ",,".
    // After the last token it sets position to -1 and returns an empty string, which the loop
    // condition catches before pushing it.
    for (CString token = s.Tokenize(", ", position); position != -1; token = s.Tokenize(", ", position)) {
        tokens.push_back(token.str());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
    position = 99;
    // A start of 99 is past the end, so Tokenize at once returns empty and sets -1.
    EXPECT_TRUE(s.Tokenize(",", position).IsEmpty());
    EXPECT_EQ(position, -1);
}

// The text in the ANSI code page, as the program reads resources.
std::string Ansi(const wchar_t* text)
{
    // Converts from the wide string, including its terminator since the length is -1. The 256-byte
    // buffer is ample for the short strings used here.
    char buffer[256] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

TEST(String, LoadStringPicksTheLanguageOfTheStringTableBlock)
{
    const LANGID german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
    const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    char system[64] = {};
    // The system's LoadStringA is the reference for the default-language lookup that follows.
    ASSERT_GT(::LoadStringA(::GetModuleHandle(nullptr), IDS_ENGLISH_ONLY, system, sizeof system), 0);

    CString s;
    EXPECT_TRUE(s.LoadString(IDS_ENGLISH_ONLY));
    EXPECT_STREQ(s, system) << "the same string as the system's LoadString";
    EXPECT_TRUE(s.LoadString(IDS_HELLO, german));
    EXPECT_EQ(s.str(), Ansi(L"Hallo, Gr\u00fc\u00dfe"));
    EXPECT_TRUE(s.LoadString(IDS_HELLO, english));
    EXPECT_STREQ(s, "Hello");
    // Building a CString from MAKEINTRESOURCEA loads the string with that id, here 161,
    // IDS_VOLUME_FORMAT.
    EXPECT_STREQ(CString(MAKEINTRESOURCEA(IDS_HELLO + 1)), "Volume %d%% on %s");

    // A language's block stands alone: a string it lacks is not taken from another language.
    s = "kept";
    // String tables are stored in blocks of 16 ids, so 163 shares a block with 160 to 162 without
    // being defined. 0x10000 + IDS_HELLO must not wrap around to IDS_HELLO. Each miss returns
    // FALSE and leaves s as "kept".
    const struct {
        const char* what;
        UINT id;
        LANGID language;
    } misses[] = {
        {"missing from the German block", IDS_ENGLISH_ONLY, german},
        {"undefined inside a block", IDS_UNUSED, english},
        {"in no block", 4000, english},
        {"beyond the 16-bit ids", 0x10000 + IDS_HELLO, english},
    };
    for (const auto& miss : misses) {
        EXPECT_FALSE(s.LoadString(miss.id, miss.language)) << miss.what;
        EXPECT_STREQ(s, "kept") << miss.what;
    }
}

} // namespace
