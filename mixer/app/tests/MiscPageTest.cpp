// The Misc page in the mixer program against krv5-card under Wine: the information
// text, the language switch across the whole sheet, settings files through the file
// dialogs (answered by the test), the task-bar option and the colour dialog. The
// program's registry keys, the system's values it reads and the colour sets live
// under a key of the test's own.
#include "mixer/app/tests/ProgramTestSupport.h"
#include "mixer/model/MixerModel.h"
#include "mixer/pages/InformationText.h"
#include "mixer/pages/KRV5PageMisc.h"
#include "mixer/pages/SettingsFiles.h"
#include "mixer/pages/SystemInfo.h"
#include "mixer/pages/tests/win32/TestFiles.h"
#include "mixer/resources/Resource.h"
#include "mixer/toolkit/CoolColorDialog.h"
#include "mixer/toolkit/CoolColorSetStore.h"
#include "mixer/toolkit/tests/ModalScript.h"

#include "platform/mfc/FileDialog.h"

#include <gtest/gtest.h>

#include <richedit.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace programtest;
using toolkittest::ModalScript;

// LCIDs compared with the language list's item data and passed to SetLanguage.
constexpr LCID kGerman = 1031;
constexpr LCID kEnglish = 1033;

// Caption of the dialog's child with the given id, read through the support header's WindowText.
std::string DialogText(HWND dialog, int id)
{
    return WindowText(::GetDlgItem(dialog, id));
}

// The file dialogs' answers: the path chosen (empty: cancelled) and what was asked.
struct FileDialogScript {
    // Set by each test before a Save or Load click; an empty path makes the hook answer IDCANCEL.
    std::string path;
    int calls = 0;
    BOOL open = FALSE;
    std::string filter; // the double-null form, '|' for each zero
    std::string defaultExtension;
    DWORD flags = 0;
    HWND owner = nullptr;
};
// A single global because the hook given to CFileDialog::SetSystemCall is a plain function with no
// context; SetUp resets it so each test starts at zero calls and a cancelling empty path.
FileDialogScript g_files;

// Stands in for the system's open and save dialog: it records what the program asked for, then
// cancels or writes the scripted path into the caller's buffer.
INT_PTR AnswerFileDialog(BOOL open, OPENFILENAMEA& ofn)
{
    ++g_files.calls;
    g_files.open = open;
    g_files.filter.clear();
    // Walks the filter as zero-terminated strings ending at an empty one, so "A\0*.a\0\0" becomes
    // "A|*.a|"; a null filter leaves the recorded text empty.
    for (const char* at = ofn.lpstrFilter; at != nullptr && *at != '\0'; at += std::strlen(at) + 1) {
        g_files.filter += std::string(at) + "|";
    }
    g_files.defaultExtension = ofn.lpstrDefExt != nullptr ? ofn.lpstrDefExt : "";
    g_files.flags = ofn.Flags;
    g_files.owner = ofn.hwndOwner;
    if (g_files.path.empty()) {
        return IDCANCEL;
    }
    // The copy is bounded by nMaxFile, so a path longer than the program's buffer is cut instead
    // of running past it; "%s" keeps any '%' in the path literal.
    std::snprintf(ofn.lpstrFile, ofn.nMaxFile, "%s", g_files.path.c_str());
    return IDOK;
}

using pagetest::Exists;
using pagetest::ReadFile;
using pagetest::WriteFile;

class MiscPage : public MixerProgram {
protected:
    void SetUp() override
    {
        MixerProgram::SetUp();
        // The previous hook is kept for TearDown; g_files is cleared only after the new hook is
        // installed.
        m_previousFileDialog = CFileDialog::SetSystemCall(&AnswerFileDialog);
        g_files = {};
        char folder[MAX_PATH] = {};
        ::GetTempPathA(sizeof folder, folder);
        // The process id in the folder name keeps test processes that run at the same time apart.
        m_folder = std::string(folder) + "krv5-misc-" + std::to_string(::GetCurrentProcessId());
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        // Ends the program before the hook is restored and the files are deleted; tests call this
        // themselves too, and the second call finds m_app null and does nothing.
        TearDownProgram();
        CFileDialog::SetSystemCall(m_previousFileDialog);
        // Only these names are deleted, so RemoveDirectoryA fails and leaves the folder behind if
        // a test wrote anything else into it.
        for (const char* name : {"a.ams", "b.ams", "damaged.ams", "a.ams.saving"}) {
            ::DeleteFileA((m_folder + "\\" + name).c_str());
        }
        ::RemoveDirectoryA(m_folder.c_str());
        MixerProgram::TearDown(); // the Run value goes with the test's key
    }

    // Starts the program on the card and shows the Misc page.
    bool StartOnMisc(CardHost host)
    {
        // Start may return null; when Run fails m_app stays set so the start macro can show the
        // first message box text.
        m_app = Start(host);
        if (m_app == nullptr || !Run(*m_app)) {
            return false;
        }
        // dynamic_cast yields null if the Misc tab holds another page type, and the start then
        // fails.
        m_page = dynamic_cast<CKRV5PageMisc*>(Sheet().PageOfTab(CKRV5Sheet::kMisc));
        if (m_page == nullptr) {
            return false;
        }
        // Activating the page and pumping gives it its window, which the return value checks.
        Sheet().SetActivePage(m_page);
        Pump();
        return m_page->GetSafeHwnd() != nullptr;
    }
    void TearDownProgram()
    {
        if (m_app != nullptr) {
            m_app->ExitInstance();
            m_app.reset();
        }
    }

    // Both accessors require a successful StartOnMisc: they dereference m_app and m_page without
    // checks.
    CKRV5Sheet& Sheet() const { return *m_app->Sheet(); }
    HWND Page() const { return m_page->m_hWnd; }

    // A user value the program reads as the system's (the machine's keys are under
    // the test's key as well).
    void SetSystemText(const char* key, const char* name, const char* text) const
    {
        // Writes below the test's own key; the size counts the terminating zero, as REG_SZ data
        // needs.
        const std::string path = m_key + "\\" + key;
        ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, text,
                                    static_cast<DWORD>(std::strlen(text) + 1)),
                  ERROR_SUCCESS);
    }
    std::optional<DWORD> StoredDword(const char* name) const
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        const std::string key = m_key + "\\" + RegistryNames::kControlPanelKey;
        // nullopt when the value is missing or is not a DWORD, so tests can compare with the value
        // before a change.
        return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                       ERROR_SUCCESS
                   ? std::optional<DWORD>(value)
                   : std::nullopt;
    }
    std::optional<std::string> RunValue() const
    {
        char text[512] = {};
        DWORD size = sizeof text;
        const std::string key = m_key + "\\" + RegistryNames::kRunKey;
        // The program's entry named "KRV5Mixer" under the run key below the test's key; nullopt
        // when it is absent.
        return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "KRV5Mixer", RRF_RT_REG_SZ, nullptr, text, &size) ==
                       ERROR_SUCCESS
                   ? std::optional<std::string>(text)
                   : std::nullopt;
    }

    // CB_SETCURSEL does not notify the parent, so CBN_SELCHANGE is sent afterwards as a user's
    // choice would send it; when no item carries the LCID the selection stays and the notification
    // still goes out.
    void ChooseLanguage(LCID language) const
    {
        const HWND list = ::GetDlgItem(Page(), IDC_LANGUAGE_LIST);
        const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
        for (int item = 0; item < count; ++item) {
            if (static_cast<LCID>(::SendMessageA(list, CB_GETITEMDATA, item, 0)) == language) {
                ::SendMessageA(list, CB_SETCURSEL, item, 0);
            }
        }
        ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
        // Pumping lets messages posted by the page's handler run before the test checks anything.
        Pump();
    }
    void Click(int id) const
    {
        ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Page(), id)));
        Pump();
    }
    void SetTaskbar(bool on) const
    {
        ::SendDlgItemMessageA(Page(), IDC_TASKBAR, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        // BM_SETCHECK sends no notification, so the click follows to make the page read the new
        // check state.
        Click(IDC_TASKBAR);
    }

    std::string File(const char* name) const { return m_folder + "\\" + name; }
    void Save(const std::string& path) const
    {
        // The hook hands this path back to the file dialog call that the click makes.
        g_files.path = path;
        Click(IDC_SAVE_SETTINGS);
    }
    void Load(const std::string& path) const
    {
        g_files.path = path;
        Click(IDC_LOAD_SETTINGS);
    }

    // The master line's mute: its control id and its button on the playback page.
    uint32_t MasterMuteId() const
    {
        // The lookup fills record only on success; 0 means no control was found, and the tests
        // assert it is not 0.
        krv5model::MixerControlRecord* record = nullptr;
        return m_app->CardModel()->GetLineControl(0, -1, 1, &record) ? record->info.dwControlID : 0;
    }
    bool MasterMuteShown() const
    {
        // Reads the check state the playback page shows, not the model's value, so a load must
        // reach the page's button.
        const HWND playback = Sheet().PageOfTab(CKRV5Sheet::kPlayback)->m_hWnd;
        return ::SendDlgItemMessageA(playback, IDC_COLUMN_MUTE, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    std::unique_ptr<TestApp> m_app;
    CKRV5PageMisc* m_page = nullptr;
    std::string m_folder;
    CFileDialog::SystemCall m_previousFileDialog = nullptr;
};

// UseCard is false when this process already runs another card host, so the test is skipped, not
// failed; the macro's bare if and assertion must stand as statements in a test body.
#define START_ON_MISC_OR_SKIP(host)                                                           \
    if (!UseCard(host)) {                                                                     \
        GTEST_SKIP() << "this test needs another card than the process already uses";        \
    }                                                                                         \
    ASSERT_TRUE(StartOnMisc(host)) << (m_app && !m_app->messages.empty() ? m_app->messages[0].text : "")

// ---- The information text ----

struct InformationCase {
    CardHost host;
    const char* board;
};

// Runs once per board; the board's name is expected as the first line of the information text.
class MiscPageInformation : public MiscPage, public ::testing::WithParamInterface<InformationCase> {};

// The project's version as the version resources carry it, in the page's form.
std::string ProjectVersionText()
{
    sysinfo::FileVersion version = {};
    // Fields that sscanf cannot read stay 0, since the array starts zeroed.
    std::sscanf(KRV5_PROJECT_VERSION, "%u.%u.%u.%u", &version[0], &version[1], &version[2], &version[3]);
    return sysinfo::VersionText(version);
}

TEST_P(MiscPageInformation, ShowsTheBoardTheVersionsAndTheSystemInTheSchemesColours)
{
    SetSystemText(RegistryNames::kDirectXKey, RegistryNames::kVersion, "4.09.00.0904");
    SetSystemText(RegistryNames::kSoundMapperKey, RegistryNames::kPlayback, "Out: Vantrel Wave");
    SetSystemText(RegistryNames::kSoundMapperKey, RegistryNames::kRecord, "In: Vantrel Wave");
    START_ON_MISC_OR_SKIP(GetParam().host);

    const std::string version = ProjectVersionText();
    char windowsFolder[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windowsFolder, sizeof windowsFolder);
    // The driver line depends on whether krv5.sys is in the system's drivers folder, so the
    // expectation follows the machine.
    const bool driverInstalled = Exists(std::string(windowsFolder) + "\\system32\\drivers\\krv5.sys");
    // value_or gives a zeroed structure when the version cannot be read; the check after the
    // comparison requires a Windows line even then.
    const OSVERSIONINFOA system = CSystemInfo::SystemVersion().value_or(OSVERSIONINFOA{});
    const std::string expected =
        std::string("\n            ") + GetParam().board +
        "\n\n"
        "            Software:   \tVersion " + version + "\t(KRV5MIXER.EXE)\n"
        "            Interface:  \tVersion " + version + "\t(KRV5API.DLL)\n"
        "            Driver:     \tVersion " +
        (driverInstalled ? version + "\t(KRV5.SYS)" : std::string("unknown. (KRV5.SYS not found.)")) + "\n"
        "            Sensaura:   \tVersion unknown. (KRV5SENS.SYS not found.)\n\n"
        "            System Information\n\n"
        "            Windows:    \t" + sysinfo::WindowsVersionText(system) + "\n"
        "            DirectX:    \tVersion 9.0  (4.09.00.904)\n"
        "            Wave Mapper:\tOut: Vantrel Wave\t(Playback)\n"
        "            Wave Mapper:\tIn: Vantrel Wave\t(Record)            ";
    // The rich edit answers with a carriage return before each line feed.
    std::string shown(4096, '\0');
    // GetDlgItemTextA returns the count it copied, which trims the 4096-byte buffer to the text.
    shown.resize(static_cast<size_t>(::GetDlgItemTextA(Page(), IDC_ABOUT_TEXT, shown.data(), 4096)));
    // Dropping every '\r' lets the expectation use plain line feeds.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(sysinfo::WindowsVersionText(system).empty()) << "a line for every system";

    // Captions from the texts; the check box takes text 1085.
    EXPECT_EQ(DialogText(Page(), IDC_ABOUT_GROUP), "Version Info");
    EXPECT_EQ(DialogText(Page(), IDC_TASKBAR), "Taskbar Icon");
    EXPECT_EQ(DialogText(Page(), IDC_COLOR_SETTINGS), "Colors");

    // Bold and centred: the board line and the heading of the system's part only.
    const HWND about = ::GetDlgItem(Page(), IDC_ABOUT_TEXT);
    const auto lineStart = [&](int line) { return static_cast<long>(::SendMessageA(about, EM_LINEINDEX, line, 0)); };
    struct Look {
        int line;
        bool bold;
    };
    const CCoolColorScheme& scheme = Sheet().Scheme();
    for (const Look look : {Look{1, true}, Look{3, false}, Look{8, true}, Look{10, false}}) {
        SCOPED_TRACE(look.line);
        ::SendMessageA(about, EM_SETSEL, lineStart(look.line) + 13, lineStart(look.line) + 14);
        CHARFORMATA format = {};
        format.cbSize = sizeof format;
        ::SendMessageA(about, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, look.bold);
        // Every line takes the scheme's bright luminance colour, bold or not.
        EXPECT_EQ(format.crTextColor, scheme.Color(CCoolColorScheme::kBrightLuminance));
        PARAFORMAT paragraph = {};
        paragraph.cbSize = sizeof paragraph;
        ::SendMessageA(about, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
        EXPECT_EQ(paragraph.wAlignment, look.bold ? PFA_CENTER : PFA_LEFT);
        // PARAFORMAT gives tab stops in twips; 2100 and 4500 line up the label, value and file
        // columns.
        ASSERT_EQ(paragraph.cTabCount, 2);
        EXPECT_EQ(paragraph.rgxTabs[0], 2100);
        EXPECT_EQ(paragraph.rgxTabs[1], 4500);
    }
    TearDownProgram();
}

// The name generator picks by index, so its names must stay in the order of the Values.
INSTANTIATE_TEST_SUITE_P(Boards, MiscPageInformation,
                         ::testing::Values(InformationCase{CardHost::Harbor71, "Vantrel 7.1 Harbor"},
                                           InformationCase{CardHost::Tundra51, "Vantrel 5.1 Tundra"}),
                         [](const auto& info) { return info.index == 0 ? std::string("Harbor71") : "Tundra51"; });

// ---- Languages ----

TEST_F(MiscPage, ChoosingGermanSwitchesEveryTextOfTheSheetAndTheSameLanguageAgainDoesNothing)
{
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    // Sets English explicitly, so the test starts from a known language whatever was stored
    // before.
    ASSERT_TRUE(m_app->SetLanguage(kEnglish));
    ChooseLanguage(kEnglish); // already current: nothing to do

    // The handles are taken before the switch; the checks below rely on the pages keeping their
    // windows through it.
    const HWND playback = Sheet().PageOfTab(CKRV5Sheet::kPlayback)->m_hWnd;
    const HWND sources = Sheet().PageOfTab(CKRV5Sheet::kSources)->m_hWnd;
    ASSERT_NE(sources, nullptr);
    ChooseLanguage(kGerman);
    EXPECT_EQ(m_app->Languages().GetCurrentLanguage(), kGerman);

    const std::vector<std::string> titles = TabTitles(Sheet());
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(titles.front(), "&Wiedergabe");
    EXPECT_EQ(titles[1], "&Quellen");
    EXPECT_EQ(titles[2], "&Aufnahme");
    EXPECT_EQ(titles.back(), "&Versch.");
    // Accelerators holds one letter per tab; the last must follow the German title "&Versch.".
    EXPECT_EQ(std::string(Sheet().Accelerators().data()).back(), 'V');
    // The pages' captions and line labels.
    EXPECT_EQ(DialogText(playback, IDC_PLAYBACK_GROUP), "Wiedergabe");
    // Line labels use ids counted up from IDC_COLUMN_LABEL.
    EXPECT_EQ(DialogText(playback, IDC_COLUMN_LABEL + 1), "Vorne");
    EXPECT_EQ(DialogText(playback, IDC_COLUMN_LABEL + 2), "Hinten");
    EXPECT_EQ(DialogText(sources, IDC_SOURCES_GROUP), "Quellen");
    EXPECT_EQ(DialogText(Page(), IDC_ABOUT_GROUP), "Versions Info");
    EXPECT_EQ(DialogText(Page(), IDC_LANGUAGE_GROUP), "Sprache");
    EXPECT_EQ(DialogText(Page(), IDC_PRESETS_GROUP), "Voreinstellungen");
    EXPECT_EQ(DialogText(Page(), IDC_SAVE_SETTINGS), "Speichern");
    EXPECT_EQ(DialogText(Page(), IDC_LOAD_SETTINGS), "Laden");
    EXPECT_EQ(DialogText(Page(), IDC_COLOR_SETTINGS), "Farbe");
    // Back on this page, with the list in hand.
    EXPECT_EQ(Sheet().GetActivePage(), m_page);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(Page(), IDC_LANGUAGE_LIST));

    // The same language again: no page takes its texts anew, no page switch.
    ::SetDlgItemTextA(playback, IDC_COLUMN_LABEL + 1, "marked");
    // After a marker caption is written on the playback page, the page is reactivated and the
    // focus moved to the sheet, so neither a new text nor focus on the list can be left over from
    // the first switch.
    Sheet().SetActivePage(0);
    Sheet().SetActivePage(m_page);
    ::SetFocus(Sheet().m_hWnd);
    ChooseLanguage(kGerman);
    EXPECT_EQ(DialogText(playback, IDC_COLUMN_LABEL + 1), "marked");
    EXPECT_NE(::GetFocus(), ::GetDlgItem(Page(), IDC_LANGUAGE_LIST));

    ChooseLanguage(kEnglish);
    // The English titles carry padding spaces, the German ones none.
    EXPECT_EQ(TabTitles(Sheet()).front(), " &Playback ");
    EXPECT_EQ(DialogText(playback, IDC_COLUMN_LABEL + 1), "Front");
    EXPECT_EQ(DialogText(Page(), IDC_SAVE_SETTINGS), "Save");
    TearDownProgram();
}

// ---- Settings files ----

TEST_F(MiscPage, SavesWholeFilesThroughTheDialogAndLoadingShowsTheValuesOnThePages)
{
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    const uint32_t mute = MasterMuteId();
    ASSERT_NE(mute, 0u);
    // The master mute starts released, so the saved file holds 0 for it.
    ASSERT_TRUE(m_app->CardModel()->SetBooleanValue(mute, 0));

    // An old file is replaced by a whole new one.
    WriteFile(File("a.ams"), "old\n");
    // a.ams already holds "old\n"; the check below needs the whole file replaced by the new
    // settings.
    Save(File("a.ams"));
    EXPECT_EQ(g_files.calls, 1);
    EXPECT_FALSE(g_files.open);
    EXPECT_EQ(g_files.filter, "KRV5Mixer Mixer Settings(*.ams)|*.ams|");
    EXPECT_EQ(g_files.defaultExtension, "ams");
    EXPECT_EQ(g_files.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    // The dialog is owned by the sheet, not by the page.
    EXPECT_EQ(g_files.owner, Sheet().m_hWnd);
    const std::string saved = ReadFile(File("a.ams"));
    // rfind with position 0 tests whether the file starts with the header.
    EXPECT_EQ(saved.rfind("Begin NonWSS Settings: Vantrel Wave\t", 0), 0u) << saved;
    EXPECT_NE(saved.find("End settings: Vantrel Wave"), std::string::npos) << saved;
    // No ".saving" file is left after a save that succeeded.
    EXPECT_FALSE(Exists(File("a.ams.saving")));

    // A copy with the master muted: loading it shows the button pressed, loading the
    // first file releases it again.
    char muteLine[32];
    // The mute line reads "\n<id in hex>\t1\t 0"; an id of 0x1A gives "\n1A\t1\t 0".
    std::snprintf(muteLine, sizeof muteLine, "\n%X\t1\t 0", mute);
    std::string muted = saved;
    const size_t at = muted.find(muteLine);
    ASSERT_NE(at, std::string::npos) << muteLine << " in " << saved;
    // at + length - 1 is the trailing '0', which becomes '1' to mute the master in the copy.
    muted[at + std::strlen(muteLine) - 1] = '1';
    WriteFile(File("b.ams"), muted);
    Load(File("b.ams"));
    EXPECT_TRUE(g_files.open);
    EXPECT_EQ(g_files.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT), 0u);
    EXPECT_TRUE(MasterMuteShown());
    Load(File("a.ams"));
    EXPECT_FALSE(MasterMuteShown());

    // Cancelled dialogs and files that cannot be opened change nothing.
    g_files.path.clear();
    // With path cleared the hook cancels both dialogs; then a save into a folder that does not
    // exist and a load of a missing file must both fail.
    Click(IDC_SAVE_SETTINGS);
    Click(IDC_LOAD_SETTINGS);
    Save(m_folder + "\\missing\\c.ams");
    EXPECT_FALSE(Exists(m_folder + "\\missing"));
    Load(File("missing.ams"));
    // None of the cancelled or failed calls touched a.ams.
    EXPECT_EQ(ReadFile(File("a.ams")), saved);
    TearDownProgram();
}

TEST_F(MiscPage, ADamagedSettingsFileAppliesWhatCanBeRead)
{
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    const uint32_t mute = MasterMuteId();
    ASSERT_NE(mute, 0u);
    ASSERT_TRUE(m_app->CardModel()->SetBooleanValue(mute, 0));
    unsigned long frontJack = 0;
    // The last argument 1 writes the value and 0 reads it back, as the checks below use it.
    ASSERT_EQ(m_app->Card()->GetSetFrontjack(&frontJack, 1), 0u);

    char muteLine[64];
    std::snprintf(muteLine, sizeof muteLine, "%X\t1\t 1\t(Mute)\n", mute);
    // A binary line and a 5000-character line come first, then readable settings and bad control
    // lines (a non-hex id, an id with no fields, an embedded zero, an unknown id) around one good
    // line, and an end marker cut short.
    std::string damaged = std::string("\x01\x02\xff garbage\n") + std::string(5000, 'x') + "\n" +
                          "Front12Mode 1\n"
                          "DefSampleRate 48000\n"
                          "Begin settings: Vantrel Wave\n"
                          "zz\t1\t 1\n"
                          "1A\n";
    damaged += std::string(1, '\0') + "\t\t\n";
    // The only good control line: it sets the master mute to 1.
    damaged += muteLine;
    damaged += "FFFFFFF\t2\t 1 2\n"
               "End set";
    WriteFile(File("damaged.ams"), damaged);
    Load(File("damaged.ams"));
    EXPECT_TRUE(MasterMuteShown());
    // 7 is preloaded so that a read that left the value untouched would fail the check.
    frontJack = 7;
    ASSERT_EQ(m_app->Card()->GetSetFrontjack(&frontJack, 0), 0u);
    EXPECT_EQ(frontJack, 1u);
    EXPECT_TRUE(::IsWindow(Page()));

    // Not a settings file at all, and an empty one.
    WriteFile(File("a.ams"), std::string(3000, '\xee'));
    // a.ams first holds 3000 bytes that are no settings; after it and an empty file the mute stays
    // as the damaged file left it.
    Load(File("a.ams"));
    WriteFile(File("a.ams"), "");
    Load(File("a.ams"));
    EXPECT_TRUE(MasterMuteShown());

    // Puts mute and front jack back, so the card's state does not reach later tests in the
    // process.
    m_app->CardModel()->SetBooleanValue(mute, 0);
    frontJack = 0;
    m_app->Card()->GetSetFrontjack(&frontJack, 1);
    TearDownProgram();
}

// ---- The task bar ----

TEST_F(MiscPage, EnableTaskbarShowsAndRemovesTheIconAndTheRunValue)
{
    // The program builds its Run command from this install path: "C:\Program Files\Vantrel" gives
    // "\"C:\\Program Files\\Vantrel\\KRV5Mixer.exe\" /minimize".
    SetSystemText(RegistryNames::kAppPathsKey, RegistryNames::kPath, "C:\\Program Files\\Vantrel");
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    EXPECT_EQ(::SendDlgItemMessageA(Page(), IDC_TASKBAR, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    SetTaskbar(true);
    EXPECT_TRUE(Sheet().IsInTray());
    // shellCalls collects the notification-area messages the program sends, in order.
    EXPECT_EQ(m_app->shellCalls, std::vector<DWORD>{NIM_ADD}) << "the icon shows at once";
    EXPECT_EQ(RunValue(), "\"C:\\Program Files\\Vantrel\\KRV5Mixer.exe\" /minimize");
    TearDownProgram();

    // The next start finds the box checked.
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    // The Run value written above stays under the test's key, so the restarted program finds the
    // box checked.
    EXPECT_EQ(::SendDlgItemMessageA(Page(), IDC_TASKBAR, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Cleared so only the removal is seen.
    m_app->shellCalls.clear();
    SetTaskbar(false);
    EXPECT_FALSE(Sheet().IsInTray());
    EXPECT_EQ(m_app->shellCalls, std::vector<DWORD>{NIM_DELETE});
    EXPECT_EQ(RunValue(), std::nullopt) << "the next log-on does not start the program";
    TearDownProgram();
}

// ---- Colours ----

TEST_F(MiscPage, TheColourDialogOpensOnTheSheetAndItsSetIsAppliedAndStored)
{
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    // May be nullopt; cancelling must leave the value exactly as it was, missing or not.
    const std::optional<DWORD> before = StoredDword(RegistryNames::kColBgrd);
    ModalScript script;
    constexpr int kBlackWhite = 6;
    // Each answer checks the title, selects the preset whose item data is kBlackWhite, notifies
    // the dialog as a user's choice would, and closes it with the given button.
    const auto pick = [&](int button) {
        return [button](HWND dialog) {
            EXPECT_EQ(ModalScript::Text(dialog), "Color Settings");
            const HWND list = ::GetDlgItem(dialog, CCoolColorDialog::kPresetListId);
            const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
            for (int item = 0; item < count; ++item) {
                if (::SendMessageA(list, CB_GETITEMDATA, item, 0) == kBlackWhite) {
                    ::SendMessageA(list, CB_SETCURSEL, item, 0);
                }
            }
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CCoolColorDialog::kPresetListId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list));
            return button;
        };
    };

    // Cancel keeps everything.
    script.While(Sheet().m_hWnd, pick(IDCANCEL), [&] { Click(IDC_COLOR_SETTINGS); });
    EXPECT_EQ(StoredDword(RegistryNames::kColBgrd), before);
    // 0x383838 is the face colour the preset gives, so it must not be set after Cancel.
    EXPECT_NE(Sheet().Scheme().Color(CCoolColorScheme::kFace), 0x383838u);

    script.While(Sheet().m_hWnd, pick(IDOK), [&] { Click(IDC_COLOR_SETTINGS); });
    struct Stored {
        const char* name;
        DWORD value;
        int schemeIndex;
    };
    // Each row names a registry value, the value expected there and the scheme slot that must hold
    // it on the sheet and on the playback page.
    const Stored stored[] = {
        {RegistryNames::kColBgrd, 0x383838, CCoolColorScheme::kFace},
        {RegistryNames::kColText, 0xFFFFFF, CCoolColorScheme::kText},
        {RegistryNames::kColLum, 0x404040, CCoolColorScheme::kLuminance},
        {RegistryNames::kColSelLow, 0xAAAAAA, CCoolColorScheme::kSelectionHigh},
        {RegistryNames::kColSelHi, 0x666666, CCoolColorScheme::kSelectionLow},
    };
    const CCoolPropertyPage* const playback = Sheet().PageOfTab(CKRV5Sheet::kPlayback);
    for (const Stored& s : stored) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(StoredDword(s.name), s.value);
        EXPECT_EQ(Sheet().Scheme().Color(s.schemeIndex), s.value);
        EXPECT_EQ(playback->Scheme().Color(s.schemeIndex), s.value) << "passed on to the pages";
    }
    // Black/White has no reflections; the stored mode carries bit 3.
    EXPECT_EQ(StoredDword(RegistryNames::kRenderMode), 8u);
    EXPECT_EQ(Sheet().Scheme().RenderMode() & CCoolColorScheme::kRenderReflections, 0u);
    // The information text takes the new colours.
    const HWND about = ::GetDlgItem(Page(), IDC_ABOUT_TEXT);
    ::SendMessageA(about, EM_SETSEL, 20, 21);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    ::SendMessageA(about, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // The character selected above must show the new scheme's bright luminance colour.
    EXPECT_EQ(format.crTextColor, Sheet().Scheme().Color(CCoolColorScheme::kBrightLuminance));
    TearDownProgram();

    // The next start shows the stored colours.
    START_ON_MISC_OR_SKIP(CardHost::Harbor71);
    // The restarted program reads the face colour stored by the OK above.
    EXPECT_EQ(Sheet().Scheme().Color(CCoolColorScheme::kFace), 0x383838u);
    TearDownProgram();
}

} // namespace
