// The Misc page's pieces without a window: the version texts for every system the
// table names, DirectX and file versions (the program's own binary among them), the
// Windows version Wine is told to report for this program, the information text's
// lines, and settings files that replace an older file only when written whole.
#include "mixer/model/HeadlessSeams.h"
#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/tests/FakeMixer.h"
#include "mixer/model/tests/ModelFixture.h"
#include "mixer/pages/InformationText.h"
#include "mixer/pages/SettingsFiles.h"
#include "mixer/pages/SystemInfo.h"
#include "mixer/pages/tests/win32/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Builds an OSVERSIONINFOA with only the fields the version text reads; the rest stay zero from
// the value-initialisation.
OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* servicePack)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwPlatformId = platform;
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    version.dwBuildNumber = build;
    // Passing the text through "%s" keeps a percent sign in it from being read as a format, and
    // snprintf cuts it to the field and ends it with a zero.
    std::snprintf(version.szCSDVersion, sizeof version.szCSDVersion, "%s", servicePack);
    return version;
}

TEST(SystemInfo, NamesEverySystemOfTheTable)
{
    struct Case {
        OSVERSIONINFOA version;
        const char* text;
    };
    // The expected texts are compared exactly, trailing spaces included. On the 9x platform only
    // the low word of dwBuildNumber is shown: 0x045A0BB8 gives 3000 and 0x040A08AE gives 2222,
    // while a plain 1998 stays 1998. Win32s gives an empty text.
    const Case cases[] = {
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0x045A0BB8, ""), "Windows ME (4.90.3000)"},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A08AE, " A"), "Windows 98 A (4.10.2222) "},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, ""), "Windows 98 (4.10.1998) "},
        {Version(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x040003B6, " C"), "Windows 95 C (4.0.950) "},
        {Version(VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6"), "Windows NT 4.0.1381 Service Pack 6"},
        {Version(VER_PLATFORM_WIN32_NT, 5, 0, 2195, "Service Pack 4"), "Windows 2000 Service Pack 4 (5.0 Build 2195)"},
        {Version(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3"), "Windows XP Service Pack 3 (5.1 Build 2600)"},
        {Version(VER_PLATFORM_WIN32_NT, 5, 2, 3790, ""), "Windows XP (5.2 Build 3790)"},
        // Later systems by their numbers.
        {Version(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1"), "Windows 6.1 Service Pack 1 (Build 7601)"},
        {Version(VER_PLATFORM_WIN32_NT, 10, 0, 19045, ""), "Windows 10.0 (Build 19045)"},
        {Version(VER_PLATFORM_WIN32s, 3, 11, 0, ""), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sysinfo::WindowsVersionText(c.version), c.text);
    }
    // A service-pack text that fills its field is read to its end only.
    OSVERSIONINFOA full = Version(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "");
    // memset leaves no terminating zero in szCSDVersion, so the expected text holds exactly sizeof
    // szCSDVersion 'x' characters; reading any further would run into dwMajorVersion's neighbours.
    std::memset(full.szCSDVersion, 'x', sizeof full.szCSDVersion);
    EXPECT_EQ(sysinfo::WindowsVersionText(full),
              "Windows XP " + std::string(sizeof full.szCSDVersion, 'x') + " (5.1 Build 2600)");
}

TEST(SystemInfo, FormatsVersionsAndTheDirectXText)
{
    // Only the parts after the first are padded to two digits: 1 becomes "01" and 0 becomes "00",
    // while 2600 and 14 are already wider and stay as they are.
    EXPECT_EQ(sysinfo::VersionText({5, 1, 2600, 14}), "5.01.2600.14");
    EXPECT_EQ(sysinfo::VersionText({1, 0, 0, 0}), "1.00.00.00");
    // The second part gives the DirectX major number, so 09 becomes 9, and the third gives the
    // minor, so 00 becomes .0. The fourth part loses its leading zero, so 0904 becomes 904. Two
    // spaces come before the bracket.
    EXPECT_EQ(sysinfo::DirectXVersionText("4.09.00.0904"), "9.0  (4.09.00.904)");
    EXPECT_EQ(sysinfo::DirectXVersionText("4.08.01.0881"), "8.1  (4.08.01.881)");
    // Anything short of four dotted numbers, or with letters in place of digits, yields no text
    // rather than a partial one.
    for (const char* malformed : {"", "4.09", "4.09.00", "DirectX 9", "a.b.c.d"}) {
        EXPECT_EQ(sysinfo::DirectXVersionText(malformed), std::nullopt) << malformed;
    }
    EXPECT_EQ(sysinfo::DirectXVersionText(nullptr), std::nullopt);

    // A found driver shows its version, a tab and the name as given. One not found gets a full
    // stop and an upper-cased name with "not found."; KRV5SENS.SYS is the upper-cased form of
    // krv5sens.sys.
    EXPECT_EQ(krv5pages::DriverText("1.00.00.00", true, "KRV5.SYS"), "1.00.00.00\t(KRV5.SYS)");
    EXPECT_EQ(krv5pages::DriverText("unknown", false, "krv5sens.sys"), "unknown. (KRV5SENS.SYS not found.)");
}

TEST(SystemInfo, ReadsTheVersionResourcesOfFiles)
{
    sysinfo::FileVersion project = {};
    // The build's version macro is parsed into four parts. The assertion stops the test before any
    // comparison if fewer than four numbers were read.
    ASSERT_EQ(std::sscanf(KRV5_PROJECT_VERSION, "%u.%u.%u.%u", &project[0], &project[1], &project[2], &project[3]),
              4);
    EXPECT_EQ(CSystemInfo::GetFileVersion(KRV5_MIXER_EXE), project);
    // Sixteen characters hold the four parts with their dots and the terminator for this version.
    char text[16] = {};
    EXPECT_TRUE(CSystemInfo::GetVersionText(text, sizeof text, KRV5_MIXER_EXE));
    EXPECT_EQ(std::string(text), sysinfo::VersionText(project));

    // This test program has no version resource; a missing file none either.
    for (const char* path : {static_cast<const char*>(nullptr), "C:\\no such folder\\KRV5.SYS"}) {
        EXPECT_EQ(CSystemInfo::GetFileVersion(path), std::nullopt);
        EXPECT_FALSE(CSystemInfo::GetVersionText(text, sizeof text, path));
        // Failure still writes "unknown" into the buffer, so callers can show it directly.
        EXPECT_EQ(std::string(text), "unknown");
    }
}

// The Windows version Wine reports to a program it is told about in the prefix: this
// test starts itself again as such a program and checks the line there.
TEST(SystemInfo, ShowsTheWindowsVersionTheSystemReports)
{
    constexpr char kExpected[] = "Windows XP Service Pack 2 (5.2 Build 3790)";
    // The child run takes this branch: the variable is set only by the parent below and reaches
    // the child through the inherited environment.
    if (const char* child = std::getenv("KRV5_MISC_WINDOWS_CHILD"); child != nullptr) {
        char text[128] = {};
        ASSERT_TRUE(CSystemInfo::GetWindowsVersionText(text, sizeof text));
        EXPECT_EQ(std::string(text), kExpected);
        // A size equal to the text's length leaves no room for the terminator, so the call must
        // report failure.
        EXPECT_FALSE(CSystemInfo::GetWindowsVersionText(text, static_cast<int>(std::strlen(kExpected))))
            << "a text that does not fit is not copied";
        return;
    }
    char program[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, program, sizeof program), 0u);
    // The Wine per-program key is named after the executable's file name alone, which is the part
    // after the last backslash.
    const std::string name = std::strrchr(program, '\\') + 1;
    const std::string key = "Software\\Wine\\AppDefaults\\" + name;
    const char version[] = "winxp64";
    // RegSetKeyValueA creates the key if needed. sizeof version counts the terminator, as REG_SZ
    // data needs.
    ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "Version", REG_SZ, version, sizeof version),
              ERROR_SUCCESS);
    ::SetEnvironmentVariableA("KRV5_MISC_WINDOWS_CHILD", "1");
    // The filter makes the child run only this test, so its exit code reflects only the child
    // branch.
    std::string command = std::string("\"") + program + "\" --gtest_filter=SystemInfo.ShowsTheWindowsVersion*";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // A null environment argument makes the child inherit the variable set just above. It is
    // cleared right after, so nothing else in this process sees it.
    const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                          &startup, &process);
    ::SetEnvironmentVariableA("KRV5_MISC_WINDOWS_CHILD", nullptr);
    // Starting at 1 makes a process that never started, or one whose exit code was never read,
    // count as failure.
    DWORD exitCode = 1;
    if (started) {
        ::WaitForSingleObject(process.hProcess, 60000);
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    ASSERT_TRUE(started) << ::GetLastError();
    EXPECT_EQ(exitCode, 0u) << "the same program told it runs on Windows XP x64 shows \"" << kExpected << "\"";
}

TEST(InformationText, HasItsHeadingsOnTheLinesShownBold)
{
    krv5pages::InformationParts parts;
    parts.board = "Board";
    parts.versionWord = "Version";
    // Parts left unset compose as empty texts, not as missing lines, so the line count stays
    // fixed.
    const std::string text = krv5pages::ComposeInformationText(parts);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    // getline splits on newlines, so the fourteen lines include the empty ones.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[krv5pages::kBoardLine], "            Board");
    EXPECT_EQ(lines[krv5pages::kSystemHeadingEndLine - 1], "            System Information");
    // With no version text found, only the word "Version" stays between the tabs, followed by the
    // executable's name in brackets.
    EXPECT_EQ(lines[3], "            Software:   \tVersion \t(KRV5MIXER.EXE)") << "texts not found are empty";
}

// ---- Settings files ----

using pagetest::Exists;
using pagetest::ReadFile;
using pagetest::WriteFile;

// A model whose writing fails after it wrote everything (as a full disk would).
class FailingModel final : public krv5model::CKRV5Mixer {
public:
    FailingModel()
        : CKRV5Mixer(std::make_unique<krv5model::test::FakeMixerInterface>(krv5model::test::ScriptedDevices()),
                     std::make_unique<krv5model::test::FakeWindow>(),
                     std::make_unique<krv5model::StreamMessages>(stderr), nullptr, nullptr)
    {
    }
    // The base class writes the whole content first, so the saving code sees a complete write
    // followed by a failed result. It must then rely on the return value and not on what reached
    // the file.
    bool SaveToFile(std::FILE* file) override
    {
        CKRV5Mixer::SaveToFile(file);
        return false;
    }
};

class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        ::GetTempPathA(sizeof folder, folder);
        // The process id makes the name unique to this run, so parallel test processes do not
        // share one file.
        m_path = std::string(folder) + "krv5-settings-" + std::to_string(::GetCurrentProcessId()) + ".ams";
        ASSERT_TRUE(m_rig.OpenCard());
    }
    // Both the settings file and its side file are deleted; DeleteFileA on a name that does not
    // exist just fails, so cases that left no side file are fine.
    void TearDown() override
    {
        ::DeleteFileA(m_path.c_str());
        ::DeleteFileA(Saving().c_str());
    }
    // The side file that a save writes to before it replaces the real file; its absence after each
    // save is what the test checks.
    std::string Saving() const { return m_path + krv5pages::kSavingSuffix; }

    krv5model::test::ModelRig m_rig;
    std::string m_path;
};

TEST_F(SettingsFiles, ReplaceAnOldFileOnlyWithAWholeNewOne)
{
    WriteFile(m_path, "old settings\n");
    ASSERT_TRUE(krv5pages::SaveSettingsFile(*m_rig.model, m_path.c_str()));
    const std::string saved = ReadFile(m_path);
    // rfind with start 0 can only match at the beginning, so this checks that the file starts with
    // the header.
    EXPECT_EQ(saved.rfind("Begin NonWSS Settings: Vantrel Wave\t", 0), 0u) << saved;
    EXPECT_NE(saved.find("End settings: Vantrel Wave"), std::string::npos);
    EXPECT_FALSE(Exists(Saving()));
    // Loading the file just written shows that the saved text can be read back by the loader.
    EXPECT_TRUE(krv5pages::LoadSettingsFile(*m_rig.model, m_path.c_str()));

    // A write that fails leaves the file before it as it was, and nothing beside it.
    FailingModel failing;
    // The failing model needs an open card of its own before it can write anything.
    ASSERT_TRUE(failing.Open("Vantrel Wave", 0, 0));
    WriteFile(m_path, "old settings\n");
    EXPECT_FALSE(krv5pages::SaveSettingsFile(failing, m_path.c_str()));
    EXPECT_EQ(ReadFile(m_path), "old settings\n");
    EXPECT_FALSE(Exists(Saving()));

    // So does a file another program holds open without sharing it.
    const HANDLE held = ::CreateFileA(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(krv5pages::SaveSettingsFile(*m_rig.model, m_path.c_str()));
    ::CloseHandle(held);
    EXPECT_EQ(ReadFile(m_path), "old settings\n");
    EXPECT_FALSE(Exists(Saving()));

    // No folder to write in, no name: nothing.
    EXPECT_FALSE(krv5pages::SaveSettingsFile(*m_rig.model, "C:\\no such folder\\a.ams"));
    // An empty path names no file, so both save and load must refuse it.
    EXPECT_FALSE(krv5pages::SaveSettingsFile(*m_rig.model, ""));
    EXPECT_FALSE(krv5pages::LoadSettingsFile(*m_rig.model, "C:\\no such folder\\a.ams"));
}

} // namespace
