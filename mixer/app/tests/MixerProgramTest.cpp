// The mixer program's start-up and main sheet against krv5-card under Wine: the board's
// pages and title, the keys that switch pages, /minimize with and without the Run value,
// the notification area, a second copy, the 3D-sound DirectSound defaults, the start-up
// failures and what the registry holds afterwards. The application object runs in the
// test's process with its message boxes, the shell's icon calls and its registry keys
// (under a key of the test's own) caught; the second copy is the real KRV5Mixer.exe.
//
// The mixer interface keeps its card host for the life of a process, so a test that
// needs another card runs in a process of its own (as ctest runs every test).
#include "mixer/app/tests/ProgramTestSupport.h"
#include "mixer/app/tests/TestMediaDevice.h"
#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/win32/NotificationWindow.h"
#include "mixer/model/win32/Win32MixerInterface.h"
#include "mixer/model/win32/WindowsCardModel.h"
#include "mixer/pages/KRV5PageDigital.h"
#include "mixer/pages/KRV5PageMisc.h"
#include "mixer/pages/KRV5PagePlayback.h"
#include "mixer/pages/KRV5PagePlayback7_1.h"
#include "mixer/pages/KRV5PageSettings.h"
#include "mixer/toolkit/CoolPropertyPage.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace programtest;

struct BoardCase {
    CardHost host;
    const char* title;
    const CRuntimeClass* playbackPage;
};

class MixerProgramBoard : public MixerProgram, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(MixerProgramBoard, ShowsTheBoardsPlaybackPageFirstAndSwitchesPagesByKey)
{
    START_OR_SKIP(app, GetParam().host);
    ASSERT_TRUE(Run(*app)) << (app->messages.empty() ? "" : app->messages[0].text)
                           << (app->modelMessages.empty() ? "" : app->modelMessages[0])
                           << (app->Sheet() != nullptr ? "the sheet's window was not made" : "");
    CKRV5Sheet& sheet = *app->Sheet();
    EXPECT_EQ(app->m_pMainWnd, &sheet);
    EXPECT_EQ(WindowText(sheet.m_hWnd), GetParam().title);
    EXPECT_TRUE(::IsWindowVisible(sheet.m_hWnd));
    EXPECT_FALSE(::IsIconic(sheet.m_hWnd));
    EXPECT_FALSE(sheet.IsInTray());
    EXPECT_TRUE(app->shellCalls.empty());
    EXPECT_EQ((::GetWindowLong(sheet.m_hWnd, GWL_STYLE) & CMixerApp::kSheetStyle), CMixerApp::kSheetStyle);
    ASSERT_EQ(sheet.GetPageCount(), 6);
    EXPECT_TRUE(sheet.GetPage(0)->IsKindOf(GetParam().playbackPage));
    EXPECT_TRUE(sheet.GetPage(3)->IsKindOf(RUNTIME_CLASS(CKRV5PageDigital)));
    EXPECT_TRUE(sheet.GetPage(4)->IsKindOf(RUNTIME_CLASS(CKRV5PageSettings)));
    EXPECT_TRUE(sheet.GetPage(5)->IsKindOf(RUNTIME_CLASS(CKRV5PageMisc)));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // Both first pages have their windows; the sheet has no standard buttons left.
    EXPECT_NE(sheet.GetPage(1)->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetDlgItem(sheet.m_hWnd, IDOK), nullptr);

    if (app->Languages().GetCurrentLanguage() == 1033) {
        const std::vector<std::string> titles = TabTitles(sheet);
        ASSERT_EQ(titles.size(), 6u);
        EXPECT_EQ(titles[0], " &Playback ");
        EXPECT_EQ(titles[1], " &Sources  ");
        EXPECT_EQ(titles[2], "  &Record  ");
        EXPECT_EQ(titles[3], "  &Digital  ");
        EXPECT_EQ(std::string(sheet.Accelerators().data()), "PSRDKM");
    }
    struct Key {
        UINT message;
        WPARAM key;
        int page; // the page active afterwards
    };
    const Key keys[] = {
        {WM_KEYDOWN, VK_F6, 1}, {WM_SYSCHAR, 'r', 2}, {WM_KEYDOWN, VK_F5, 0}, {WM_SYSCHAR, 'S', 1},
        {WM_KEYDOWN, VK_F7, 2}, {WM_KEYDOWN, VK_F8, 3}, {WM_SYSCHAR, 'r', 2}, {WM_SYSCHAR, 'd', 3},
        {WM_SYSCHAR, 'k', 4}, {WM_KEYDOWN, VK_F10, 5}, {WM_KEYDOWN, VK_F9, 4}, {WM_SYSCHAR, 'M', 5},
        {WM_SYSCHAR, 'p', 0}, {WM_SYSCHAR, 'z', 0},
        // The keys beyond the last page are not the sheet's.
        {WM_KEYDOWN, static_cast<WPARAM>(VK_F5 + sheet.GetPageCount()), 0},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(testing::Message() << key.message << " " << key.key);
        MSG msg = {sheet.m_hWnd, key.message, key.key, 0, 0, {}};
        sheet.PreTranslateMessage(&msg);
        Pump();
        EXPECT_EQ(sheet.GetActiveIndex(), key.page);
    }

    // Tab titles are written again when the language changes.
    app->LanguageTable().SetLanguage(1031);
    sheet.SendMessage(WM_LANGUAGE_CHANGED, 1031, 0);
    EXPECT_EQ(TabTitles(sheet).at(0), "&Wiedergabe");
    EXPECT_EQ(std::string(sheet.Accelerators().data()).substr(0, 4), "WQAD");

    app->ExitInstance();
    EXPECT_EQ(StoredLanguage(), 1031u) << "the language last chosen is kept";
    EXPECT_EQ(app->Sheet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Boards, MixerProgramBoard,
                         ::testing::Values(BoardCase{CardHost::Harbor71, "Vantrel 7.1 Harbor",
                                                     RUNTIME_CLASS(CKRV5PagePlayback7_1)},
                                           BoardCase{CardHost::Tundra51, "Vantrel 5.1 Tundra",
                                                     RUNTIME_CLASS(CKRV5PagePlayback)}),
                         [](const auto& info) { return info.index == 0 ? std::string("Harbor71") : "Tundra51"; });

TEST_F(MixerProgram, MinimizeStartsInTheTrayOnlyWithTheRunValue)
{
    struct Case {
        bool runValue;
        const char* commandLine;
        bool visible;
        bool iconic;
        bool inTray;
    };
    const Case cases[] = {
        {true, "/minimize", false, false, true},  // started with the system: only the icon
        {false, "/minimize", true, true, false},  // minimized on the task bar
        {false, "-minimize", true, true, false},
        {false, "/MINIMIZE", true, false, false}, // not the program's flag
        {true, "", true, false, true},            // shown, with the icon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.commandLine << (c.runValue ? " with" : " without") << " Run value");
        ::RegDeleteTreeA(HKEY_CURRENT_USER, m_key.c_str());
        if (c.runValue) {
            SetRunValue();
        }
        START_OR_SKIP(app, CardHost::Harbor71, c.commandLine);
        ASSERT_TRUE(Run(*app));
        const HWND sheet = app->Sheet()->m_hWnd;
        EXPECT_EQ(::IsWindowVisible(sheet) != FALSE, c.visible);
        EXPECT_EQ(::IsIconic(sheet) != FALSE, c.iconic);
        EXPECT_EQ(app->Sheet()->IsInTray(), c.inTray);
        EXPECT_EQ(app->shellCalls, c.inTray ? std::vector<DWORD>{NIM_ADD} : std::vector<DWORD>{});
        app->ExitInstance();
        EXPECT_EQ(app->shellCalls.empty() ? 0u : app->shellCalls.back(),
                  c.inTray ? static_cast<DWORD>(NIM_DELETE) : 0u)
            << "the icon goes with the program";
    }
}

TEST_F(MixerProgram, InTheTrayCloseHidesAndTheMenusExitEndsTheProgram)
{
    SetRunValue();
    START_OR_SKIP(app, CardHost::Harbor71);
    ASSERT_TRUE(Run(*app));
    CKRV5Sheet& sheet = *app->Sheet();
    const HWND window = sheet.m_hWnd;
    ASSERT_TRUE(sheet.IsInTray());

    sheet.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(Pump()) << "closing only hides";
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_FALSE(::IsWindowVisible(window));

    sheet.SendMessage(WM_COMMAND, CKRV5Sheet::kShowCommand, 0);
    EXPECT_TRUE(::IsWindowVisible(window));

    sheet.SendMessage(WM_COMMAND, CKRV5Sheet::kExitCommand, 0);
    EXPECT_TRUE(Pump()) << "the program ends with its sheet";
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(app->shellCalls, (std::vector<DWORD>{NIM_ADD, NIM_DELETE}));
    app->ExitInstance();
}

TEST_F(MixerProgram, OutsideTheTrayCloseEndsTheProgram)
{
    START_OR_SKIP(app, CardHost::Harbor71);
    ASSERT_TRUE(Run(*app));
    const HWND window = app->Sheet()->m_hWnd;
    app->Sheet()->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(::IsWindow(window));
    app->ExitInstance();
}

TEST_F(MixerProgram, ASecondCopyEndsAtOnceAndLeavesTheFirstInTheTray)
{
    SetRunValue();
    START_OR_SKIP(app, CardHost::Harbor71, "/minimize");
    ASSERT_TRUE(Run(*app));
    const HWND window = app->Sheet()->m_hWnd;
    ASSERT_FALSE(::IsWindowVisible(window));

    std::string commandLine = std::string("\"") + KRV5_MIXER_EXE + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process))
        << ::GetLastError();
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD exitCode = STILL_ACTIVE;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u);

    EXPECT_FALSE(Pump());
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_TRUE(app->Sheet()->IsInTray());
    EXPECT_EQ(app->shellCalls, std::vector<DWORD>{NIM_ADD});
    app->ExitInstance();
}

TEST_F(MixerProgram, With3dSoundOnEveryStartWritesTheDirectSoundDefaults)
{
    TestMediaDevice device("PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C");
    ASSERT_TRUE(device.Registered());
    if (!UseCard(CardHost::Harbor71)) {
        GTEST_SKIP() << "needs the 7.1 card";
    }
    CKRv5Api api;
    ASSERT_TRUE(api.InitializeDriver());
    unsigned long on = 1;
    ASSERT_EQ(api.m_pSndHw[0]->GetSetEnableSensaura(&on, 1), 0u);

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        START_OR_SKIP(app, CardHost::Harbor71);
        ASSERT_TRUE(Run(*app));
        EXPECT_EQ(app->Sound3dAtStart(), 1u);
        EXPECT_EQ(device.Read("DirectSound\\Mixer Defaults", "Acceleration"), 0u);
        EXPECT_EQ(device.Read("DirectSound\\Device Presence", "VxD"), 1u);
        EXPECT_EQ(device.Read("DirectSound\\Device Presence", "WDM"), 1u);
        app->ExitInstance();
        app.reset();
        // Changed in between, written again at the next start.
        const HKEY key = device.OpenKey();
        ASSERT_NE(key, INVALID_HANDLE_VALUE);
        const DWORD three = 3;
        ::RegSetKeyValueA(key, "DirectSound\\Mixer Defaults", "Acceleration", REG_DWORD, &three, sizeof three);
        ::RegCloseKey(key);
    }
    unsigned long off = 0;
    api.m_pSndHw[0]->GetSetEnableSensaura(&off, 1);
    // With 3D sound off nothing is written.
    START_OR_SKIP(app, CardHost::Harbor71);
    ASSERT_TRUE(Run(*app));
    EXPECT_EQ(device.Read("DirectSound\\Mixer Defaults", "Acceleration"), 3u);
    app->ExitInstance();
}

// A wave file of `dataBytes` bytes of 16-bit mono silence at 44100 Hz.
void WriteTestSound(const std::string& path, uint32_t dataBytes)
{
    std::vector<uint8_t> file;
    auto put = [&](const void* bytes, size_t size) {
        file.insert(file.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    };
    const uint32_t riffSize = 36 + dataBytes;
    const uint32_t fmtSize = 16;
    const uint16_t fmt[] = {1, 1, 0xAC44, 0, 0x5888, 1, 2, 16}; // PCM, mono, 44100 Hz, 88200 B/s, 16 bits
    put("RIFF", 4);
    put(&riffSize, 4);
    put("WAVEfmt ", 8);
    put(&fmtSize, 4);
    put(fmt, sizeof fmt);
    put("data", 4);
    put(&dataBytes, 4);
    file.resize(file.size() + dataBytes);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

// A settings file saves the sound system's speaker configuration as the speaker test
// knows it and sets the sound system's from a loaded one.
void ExpectSettingsFilesCarryTheSpeakerTestsConfiguration(TestApp& app)
{
    CSpeakerTest& speakers = app.Sheet()->SpeakerTest();
    ASSERT_TRUE(speakers.IsDeviceOpen()) << "the card's sound device (wine_sound_device)";
    ASSERT_TRUE(SUCCEEDED(speakers.ApplySpeakerMode(DSSPEAKER_QUAD)));
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    app.CardModel()->SaveToFile(file);
    std::rewind(file);
    char line[128] = {};
    bool found = false;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        found = found || std::string(line) == "SpeakerMode 3\n";
    }
    EXPECT_TRUE(found) << "no \"SpeakerMode 3\" line";
    std::fclose(file);

    file = std::tmpfile();
    std::fputs("SpeakerMode 6\n", file);
    std::rewind(file);
    app.CardModel()->LoadFromFile(file);
    std::fclose(file);
    EXPECT_EQ(speakers.QuerySpeakerMode(), DWORD(DSSPEAKER_5POINT1));
}

// The program opens its test sound by the plain name, which the system looks for in the
// program's folder first and then in the current folder, and tries the program's folder
// by its path when that fails: started from anywhere it plays the sound installed with it.
TEST_F(MixerProgram, TheSpeakerPageIsTabKAndTheTestSoundBesideTheProgramIsFoundFromAnyFolder)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "krv5-test-sound-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder.c_str(), nullptr);
    const std::string sound = folder + "\\" + CKRV5Sheet::kTestSoundName;
    char before[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof before, before);
    ASSERT_TRUE(::SetCurrentDirectoryA(folder.c_str()));

    constexpr DWORD kInstalledBytes = 44100; // KRTest.wav beside the test program
    for (const uint32_t ownBytes : {0u, 1000u}) {
        SCOPED_TRACE(testing::Message() << ownBytes << " bytes of sound in the current folder");
        ::DeleteFileA(sound.c_str());
        if (ownBytes != 0) {
            WriteTestSound(sound, ownBytes);
        }
        START_OR_SKIP(app, CardHost::Harbor71);
        ASSERT_TRUE(Run(*app));
        CKRV5Sheet& sheet = *app->Sheet();
        // Nobody asked for it yet: the sheet opened its device itself, once it had painted.
        const auto& recording = static_cast<const RecordingSheet&>(sheet);
        EXPECT_EQ(recording.speakerTestOpenings, 1);
        EXPECT_TRUE(recording.paintedAtSpeakerTestOpening);
        EXPECT_TRUE(sheet.SpeakerTest().HasTestSound());
        EXPECT_EQ(sheet.SpeakerTest().TestSoundBytes(), kInstalledBytes);

        CCoolPropertyPage* const speakers = sheet.PageOfTab(CKRV5Sheet::kSpeaker);
        ASSERT_NE(speakers, nullptr);
        EXPECT_TRUE(speakers->IsKindOf(RUNTIME_CLASS(CKRV5PageSettings)));
        const int index = sheet.GetPageIndex(speakers);
        EXPECT_EQ(index, 4) << "the fifth tab";
        if (app->Languages().GetCurrentLanguage() == 1033) {
            EXPECT_EQ(sheet.Accelerators()[index], 'K');
        }
        MSG key = {sheet.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(VK_F5 + index), 0, 0, {}};
        EXPECT_TRUE(sheet.PreTranslateMessage(&key));
        Pump();
        EXPECT_EQ(sheet.GetActiveIndex(), index);
        sheet.SetActivePage(0);
        MSG alt = {sheet.m_hWnd, WM_SYSCHAR, static_cast<WPARAM>(sheet.Accelerators()[index] | 0x20), 0, 0, {}};
        EXPECT_TRUE(sheet.PreTranslateMessage(&alt));
        Pump();
        EXPECT_EQ(sheet.GetActiveIndex(), index);
        // The page found the sheet's speaker test.
        EXPECT_EQ(static_cast<CKRV5PageSettings*>(speakers)->SpeakerTest(), &sheet.SpeakerTest());
        if (ownBytes == 0) {
            ExpectSettingsFilesCarryTheSpeakerTestsConfiguration(*app);
        }
        EXPECT_EQ(recording.speakerTestOpenings, 1) << "opened once, however often it was asked for";
        app->ExitInstance();
    }
    ::SetCurrentDirectoryA(before);
    ::DeleteFileA(sound.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

// The start-up failure text in the user's default language.
std::string StartFailedText()
{
    const std::map<LCID, std::string> texts = {
        {1033, "Unable to create Mixer! Please check driver & Hardware."},
        {1031, "Fehler beim Starten des Mixers. Bitte \xFC"
               "berpr\xFC"
               "fen sie Die Treiberinstallation und die Hardware."},
    };
    const auto text = texts.find(::GetUserDefaultLCID());
    return text != texts.end() ? text->second : "(no expected text for this user language)";
}

struct FailureCase {
    const char* name;
    CardHost host;
    bool systemMixerOnly;
};

class MixerProgramFailure : public MixerProgram, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MixerProgramFailure, ShowsTheStartFailureAndEndsCleanly)
{
    START_OR_SKIP(app, GetParam().host);
    app->systemMixerOnly = GetParam().systemMixerOnly;
    EXPECT_FALSE(Run(*app));
    ASSERT_EQ(app->messages.size(), 1u);
    EXPECT_EQ(app->messages[0].text, StartFailedText());
    EXPECT_EQ(app->messages[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(app->Sheet(), nullptr);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(app->ExitInstance(), 0);
    // The card model existed: the user's language is kept; nothing else was written.
    EXPECT_EQ(StoredLanguage(), ::GetUserDefaultLCID());
    const std::string run = m_key + "\\" + RegistryNames::kRunKey;
    HKEY key = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, run.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MixerProgramFailure,
    ::testing::Values(FailureCase{"NoCardHost", CardHost::None, false},
                      FailureCase{"UnknownBoard", CardHost::UnknownBoard, false},
                      FailureCase{"NoMixerDevice", CardHost::Harbor71, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
