// The command line: split by the Windows rules, and handed parameter by parameter to a
// parser with the flag mark stripped and the last parameter marked.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Params = std::vector<std::string>;

// Turns the splitter's CStrings into std::string so that whole lists can be compared at once.
Params Split(const char* commandLine)
{
    Params params;
    for (const CString& param : AfxCommandLineToArgv(commandLine)) {
        params.push_back(param.str());
    }
    return params;
}

TEST(CommandLine, ParametersSplitAsWindowsSplitsThem)
{
    // Backslashes are literal unless a quote follows. An even run before a quote is halved and the
    // quote toggles quoting; an odd run is halved and the quote stays as text. Inside quotes, a
    // doubled quote gives one quote and quoting goes on, and an unclosed quote runs to the end.
    const struct {
        const char* commandLine;
        Params params;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"/minimize", {"/minimize"}},
        {"  -x\tvalue  ", {"-x", "value"}},
        {R"("a b c" d e)", {"a b c", "d", "e"}},
        {R"("ab\"c" "\\" d)", {R"(ab"c)", R"(\)", "d"}},
        {R"(a\\\b d"e f"g h)", {R"(a\\\b)", "de fg", "h"}},
        {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"(a"b"" c d)", {R"(ab" c d)"}},
        {R"("" x)", {"", "x"}},
        {R"(C:\dir\ next)", {R"(C:\dir\)", "next"}},
        {R"("C:\my dir\\" next)", {R"(C:\my dir\)", "next"}},
        {R"("C:\my dir\" next)", {R"(C:\my dir" next)"}},
        {R"("/minimize")", {"/minimize"}},
        {R"("unterminated text)", {"unterminated text"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.commandLine), c.params) << c.commandLine;
    }
    // A null command line gives no parameters, the same as an empty one.
    EXPECT_EQ(Split(nullptr), Params{});
}

TEST(CommandLine, TheProgramNameEndsAtWhiteSpaceOutsideQuotes)
{
    // The program name ends at the first white space outside quotes, and quotes may open and close
    // anywhere in it. The white space after the name is skipped, while spacing between later
    // parameters stays.
    const struct {
        const char* commandLine;
        const char* params;
    } cases[] = {
        {R"("C:\Program Files\KRV5\KRV5Mixer.exe" /minimize)", "/minimize"},
        {"mixer.exe  -x  y", "-x  y"},
        {R"(C:\"Program Files"\mixer.exe a)", "a"},
        {R"("C:\dir\\"mixer.exe a)", "a"},
        {"mixer.exe", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(AfxSkipProgramName(c.commandLine), c.params) << c.commandLine;
    }
    // A constructed app holds the running process's command line after its program name, so the
    // checked text must not appear in it.
    CWinApp app;
    EXPECT_EQ(std::string(app.m_lpCmdLine).find("mfc_gui_tests"), std::string::npos)
        << "the process's own command line without its program: " << app.m_lpCmdLine;
}

// Records what the framework hands over, then lets the base handle it.
class RecordingInfo : public CCommandLineInfo {
public:
    Params calls;
    // Records each call as flag: or param:, with (last) on the final one, before the base parser
    // updates its own fields.
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override
    {
        calls.push_back(std::string(bFlag ? "flag:" : "param:") + pszParam + (bLast ? " (last)" : ""));
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }
};

void Parse(const char* commandLine, CCommandLineInfo& info)
{
    // The buffer must outlive ParseCommandLine, which reads m_lpCmdLine pointing into it. The
    // local app puts this text in place of the process's command line.
    std::string buffer = commandLine;
    CWinApp app;
    app.m_lpCmdLine = buffer.data();
    app.ParseCommandLine(info);
}

Params Calls(const char* commandLine)
{
    RecordingInfo info;
    Parse(commandLine, info);
    return info.calls;
}

TEST(CommandLine, EachParameterReachesTheParserWithItsFlagMark)
{
    // Only one leading slash or dash is stripped, and only at the start. A lone mark becomes an
    // empty flag, a/b stays a plain parameter and -/c becomes the flag /c. Quotes are removed
    // before the mark is checked, so "/quoted flag" counts as a flag.
    const struct {
        const char* commandLine;
        Params calls;
    } cases[] = {
        {"", {}},
        {"/minimize", {"flag:minimize (last)"}},
        {"-x file.txt", {"flag:x", "param:file.txt (last)"}},
        {R"("/quoted flag" - /)", {"flag:quoted flag", "flag:", "flag: (last)"}},
        {R"("" "-")", {"param:", "flag: (last)"}},
        {"a/b -/c", {"param:a/b", "flag:/c (last)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calls(c.commandLine), c.calls) << c.commandLine;
    }
}

TEST(CommandLine, TheBaseParserKnowsTheShellsRequests)
{
    // With no parameters, the base parser asks for a new file and shows the splash.
    CCommandLineInfo none;
    Parse("", none);
    EXPECT_EQ(none.m_nShellCommand, CCommandLineInfo::FileNew);
    EXPECT_TRUE(none.m_bShowSplash);

    CCommandLineInfo unknownFlag;
    Parse("/minimize", unknownFlag);
    EXPECT_EQ(unknownFlag.m_nShellCommand, CCommandLineInfo::FileNew);
    EXPECT_TRUE(unknownFlag.m_strFileName.IsEmpty());

    CCommandLineInfo open;
    // The first plain parameter becomes the file to open, and the later plain parameter does not
    // replace it.
    Parse(R"("C:\my files\a.txt" extra)", open);
    EXPECT_EQ(open.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_STREQ(open.m_strFileName, R"(C:\my files\a.txt)");

    CCommandLineInfo print;
    Parse("/p doc.txt", print);
    EXPECT_EQ(print.m_nShellCommand, CCommandLineInfo::FilePrint);
    EXPECT_STREQ(print.m_strFileName, "doc.txt");

    CCommandLineInfo printTo;
    // After /pt, the plain parameters that follow are taken in order as file, printer, driver and
    // port, and the surplus one changes none of them.
    Parse("/pt doc.txt Printer Driver LPT1: surplus", printTo);
    EXPECT_EQ(printTo.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_STREQ(printTo.m_strPrinterName, "Printer");
    EXPECT_STREQ(printTo.m_strDriverName, "Driver");
    EXPECT_STREQ(printTo.m_strPortName, "LPT1:");

    // Either flag mark is accepted, and letter case does not matter for these requests.
    const struct {
        const char* commandLine;
        CCommandLineInfo::ShellCommand command;
    } registrations[] = {
        {"-UNREGSERVER", CCommandLineInfo::AppUnregister},
        {"/Unregister", CCommandLineInfo::AppUnregister},
        {"/Register", CCommandLineInfo::AppRegister},
        {"/regserver", CCommandLineInfo::AppRegister},
        {"/dde", CCommandLineInfo::FileDDE},
    };
    for (const auto& c : registrations) {
        CCommandLineInfo info;
        Parse(c.commandLine, info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.commandLine;
    }

    CCommandLineInfo embedded;
    // An embedding request also turns the splash off.
    Parse("-Embedding", embedded);
    EXPECT_TRUE(embedded.m_bRunEmbedded);
    EXPECT_FALSE(embedded.m_bShowSplash);
}

// A program's own parser: flags by exact name, a plain parameter as the last flag's value.
class FlagMapInfo : public CCommandLineInfo {
public:
    // Keyed by the exact flag text, so letter case matters.
    std::map<CString, CString> flags;
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override
    {
        // A flag maps to TRUE until a plain parameter follows it; a plain parameter with no flag
        // waiting is dropped.
        if (bFlag) {
            flags[pszParam] = "TRUE";
            last_ = pszParam;
        } else if (!last_.IsEmpty()) {
            flags[last_] = pszParam;
            last_.Empty();
        }
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }

private:
    CString last_;
};

TEST(CommandLine, ADerivedParserSeesItsFlagsAndTheirValues)
{
    const struct {
        const char* commandLine;
        bool minimize;
        const char* lang;
    } cases[] = {
        {"/minimize", true, nullptr},
        {"-minimize", true, nullptr},
        {"/MINIMIZE", false, nullptr},
        {"/lang 1031 /minimize", true, "1031"},
        {"1031 /lang", false, "TRUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        FlagMapInfo info;
        Parse(c.commandLine, info);
        EXPECT_EQ(info.flags.count("minimize") == 1, c.minimize);
        const auto lang = info.flags.find("lang");
        EXPECT_STREQ(lang == info.flags.end() ? nullptr : static_cast<LPCSTR>(lang->second), c.lang);
    }
}

} // namespace
