// mixer-sitting.exe: one sitting with the mixer program as a user has it, driven from
// outside through the program's real windows: it starts KRV5Mixer.exe from its own
// folder against the card host KRV5_CARD names, moves volumes, switches to German,
// picks a colour set, saves a settings file, changes everything, loads the file, hides
// to the task bar's tray and comes back, exits, and checks after a restart that the
// language and colours are kept and that the card holds what the file holds.
// "--shots PREFIX" instead writes a picture of every page.
#include "mixer/resources/Resource.h"
#include "tools/mixer-sitting/ProgramWindows.h"
#include "tools/screenshot/Screenshot.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace sitting;

// Printed for --help, and after an unknown option or an option missing its value.
constexpr char kUsage[] =
    "usage: mixer-sitting.exe [--timeout S] [--folder DIR]\n"
    "       mixer-sitting.exe --shots PREFIX\n"
    "  Starts KRV5Mixer.exe from this program's folder against the card host that\n"
    "  KRV5_CARD names and runs one sitting through its windows: volumes, German,\n"
    "  a colour set, a settings file saved, everything changed, the file loaded, the\n"
    "  tray and back, exit; then restarts it and checks the language, the colours and\n"
    "  the card's state (read with krv5mix.exe) against the file. The program's\n"
    "  registry settings are put back and its Run value removed at the end, also when\n"
    "  a step fails. Exit code 0 only when every check passed.\n"
    "  --timeout S     longest wait for each window or state (default 20 s)\n"
    "  --folder DIR    where the settings file goes (default: the temporary folder)\n"
    "  --shots PREFIX  write every page as PREFIX-<page>.png (English) and exit\n";

// The first two keys are the program's user and machine settings, which RegistryGuard saves under
// kBackupKey and puts back. The Run value is what "Enable Taskbar" writes.
constexpr char kControlPanelKey[] = "Software\\Halvorn\\Vantrel tundra_harbor";
constexpr char kSpeakerKey[] = "Software\\Sensaura\\Speaker";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "KRV5Mixer";
constexpr char kBackupKey[] = "Software\\krv5-tests\\mixer-sitting";

// Tab indexes in the sheet's page order; kPageNames uses the same indexes.
constexpr int kPlaybackTab = 0;
constexpr int kSourcesTab = 1;
constexpr int kRecordTab = 2;
constexpr int kDigitalTab = 3;
constexpr int kSpeakerTab = 4;
constexpr int kMiscTab = 5;
constexpr const char* kPageNames[] = {"playback", "sources", "record", "digital", "speaker", "misc"};

constexpr LPARAM kGerman = 1031;
constexpr LPARAM kEnglish = 1033;
// The colour dialog's list of sets and the item data of "Black/White", whose face colour
// the program stores as ColBgrd.
constexpr int kColourPresetList = 21863;
constexpr LPARAM kBlackWhite = 6;
constexpr DWORD kBlackWhiteFace = 0x383838;
// The file dialog's name field: an edit, or a combo box with an edit in newer layouts.
constexpr int kFileNameEdit = 0x480;
constexpr int kFileNameCombo = 0x47c;
// The volume slider inside a strip.
constexpr int kVolumeSlider = 789;

// The only exception main catches; Step prefixes its message with the failing step's name.
struct StepFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Check(bool condition, const std::string& what)
{
    if (!condition) {
        throw StepFailed(what);
    }
}

// Everything before the last slash or backslash of this executable's path; Child starts the
// programs it runs from here.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/"));
}

// The whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The texts of a dialog's static controls: what a message box says.
std::string DialogText(HWND dialog)
{
    // Non-empty Static children are joined with single spaces in child order.
    std::string text;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (sitting::ClassName(child) == "Static" && !sitting::WindowText(child).empty()) {
            text += (text.empty() ? "" : " ") + sitting::WindowText(child);
        }
    }
    return text;
}

// nullopt when the key or value is absent or the value is not a DWORD.
std::optional<DWORD> ReadDword(const char* key, const char* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    return ::RegGetValueA(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS
               ? std::optional<DWORD>(value)
               : std::nullopt;
}

// Only the presence of a string value is checked, not its text.
bool HasRunValue()
{
    return ::RegGetValueA(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// The program's own keys as they were before the sitting, put back afterwards, so that
// the sitting leaves the prefix's language and colours as it found them.
class RegistryGuard {
public:
    // The old backup is removed first, so copies left by a run whose destructor never ran cannot
    // be restored. The machine key's copy is also stored under HKEY_CURRENT_USER.
    RegistryGuard()
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kBackupKey);
        Copy(HKEY_CURRENT_USER, kControlPanelKey, std::string(kBackupKey) + "\\user", &m_hadUserKey);
        Copy(HKEY_LOCAL_MACHINE, kSpeakerKey, std::string(kBackupKey) + "\\machine", &m_hadMachineKey);
    }
    // The Run value goes first; each key is then cleared and refilled from its copy, or left
    // absent if it did not exist before. RegDeleteKeyA fails on a key that still has subkeys, so
    // the shared parent is removed only when nothing else is under it.
    ~RegistryGuard()
    {
        ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, kRunValue); // Wine's next start would run it
        Restore(HKEY_CURRENT_USER, kControlPanelKey, std::string(kBackupKey) + "\\user", m_hadUserKey);
        Restore(HKEY_LOCAL_MACHINE, kSpeakerKey, std::string(kBackupKey) + "\\machine", m_hadMachineKey);
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kBackupKey);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\krv5-tests"); // only once it is empty
    }
    RegistryGuard(const RegistryGuard&) = delete;
    RegistryGuard& operator=(const RegistryGuard&) = delete;

private:
    // existed records only whether the source key opened; without it there is nothing to copy and
    // Restore will just delete the key.
    static void Copy(HKEY root, const char* key, const std::string& backup, bool* existed)
    {
        HKEY source = nullptr;
        *existed = ::RegOpenKeyExA(root, key, 0, KEY_READ, &source) == ERROR_SUCCESS;
        if (!*existed) {
            return;
        }
        HKEY target = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                              nullptr) == ERROR_SUCCESS) {
            ::RegCopyTreeA(source, nullptr, target);
            ::RegCloseKey(target);
        }
        ::RegCloseKey(source);
    }
    // The key is deleted entirely, so values the sitting added do not survive, and the copy is
    // written back only when the key existed before.
    static void Restore(HKEY root, const char* key, const std::string& backup, bool existed)
    {
        ::RegDeleteTreeA(root, key);
        ::RegDeleteKeyA(root, key);
        if (!existed) {
            return;
        }
        HKEY source = nullptr;
        HKEY target = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, backup.c_str(), 0, KEY_READ, &source) == ERROR_SUCCESS &&
            ::RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target, nullptr) == ERROR_SUCCESS) {
            ::RegCopyTreeA(source, nullptr, target);
        }
        if (target != nullptr) {
            ::RegCloseKey(target);
        }
        if (source != nullptr) {
            ::RegCloseKey(source);
        }
    }

    bool m_hadUserKey = false;
    bool m_hadMachineKey = false;
};

// A program of this folder started with a command line; ends it if still running.
class Child {
public:
    // quiet: its output goes nowhere (krv5mix's reports would drown the progress lines).
    Child(const std::string& program, const std::string& arguments, bool quiet = false)
    {
        // The program path is quoted so a folder with spaces still works. In quiet mode NUL is
        // opened inheritable and handles are inherited only then; only stdout goes to NUL, while
        // stdin and stderr stay this process's. The NUL handle is closed once the child has its
        // own.
        std::string line = "\"" + ProgramFolder() + "\\" + program + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        const HANDLE nothing = quiet ? ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                                     nullptr)
                                     : INVALID_HANDLE_VALUE;
        if (nothing != INVALID_HANDLE_VALUE) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
            startup.hStdOutput = nothing;
            startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        }
        const BOOL started = ::CreateProcessA(nullptr, line.data(), nullptr, nullptr, nothing != INVALID_HANDLE_VALUE, 0,
                                              nullptr, nullptr, &startup, &m_info);
        if (nothing != INVALID_HANDLE_VALUE) {
            ::CloseHandle(nothing);
        }
        if (!started) {
            throw StepFailed("cannot start " + program + " (error " + std::to_string(::GetLastError()) + ")");
        }
    }
    // A child still running is ended with exit code 1, and the destructor waits up to 10 s for it
    // before closing both handles.
    ~Child()
    {
        if (::WaitForSingleObject(m_info.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_info.hProcess, 1);
            ::WaitForSingleObject(m_info.hProcess, 10000);
        }
        ::CloseHandle(m_info.hThread);
        ::CloseHandle(m_info.hProcess);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit code, or nullopt when it has not ended in time.
    std::optional<DWORD> Wait(Clock::duration timeout) const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
        // A timeout and a failed wait both give nullopt.
        if (::WaitForSingleObject(m_info.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_info.hProcess, &code);
        return code;
    }
    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }

private:
    PROCESS_INFORMATION m_info = {};
};

// Holds the program under test, the view of its windows and the settings file path; the steps
// share these, and each step relies on what the earlier steps left.
class Sitting {
public:
    Sitting(Clock::duration timeout, std::string folder) : m_timeout(timeout), m_folder(std::move(folder)) {}
    ~Sitting()
    {
        // The window view goes first because it holds the process handle that the Child closes.
        m_windows.reset();
        m_program.reset(); // ends a program a failed step left running
        if (!m_file.empty()) {
            ::DeleteFileA(m_file.c_str());
        }
    }
    Sitting(const Sitting&) = delete;
    Sitting& operator=(const Sitting&) = delete;

    void Run()
    {
        // The file name carries this process's id so that parallel sittings in one folder do not
        // share it; it is deleted first so a leftover cannot pass SaveFile's check.
        m_file = m_folder + "\\mixer-sitting-" + std::to_string(::GetCurrentProcessId()) + ".ams";
        ::DeleteFileA(m_file.c_str());
        Step("start the mixer", [&] { Start(); });
        Step("move volumes", [&] { MoveVolumes(); });
        Step("switch the language to German", [&] { ChooseLanguage(kGerman, "Speichern"); });
        Step("pick the colour set Black/White", [&] { PickColours(); });
        Step("save a settings file", [&] { SaveFile(); });
        Step("change volumes, mutes, record source, Digital and Speaker settings", [&] { ChangeEverything(); });
        Step("load the settings file", [&] { LoadFile(); });
        Step("hide to the tray with \"Enable Taskbar\" and come back", [&] { TrayAndBack(); });
        Step("exit through the tray command", [&] { Exit(); });
        Step("restart the mixer", [&] { Start(); });
        Step("check the language and colours are kept", [&] { CheckKept(); });
        Step("check the card holds what the file holds", [&] { CheckCardEqualsFile(); });
        Step("exit", [&] { Exit(); });
    }

    void Shots(const std::string& prefix)
    {
        Step("start the mixer", [&] { Start(); });
        Step("make sure the pages are in English", [&] { ChooseLanguage(kEnglish, "Save"); });
        // 6 is the number of pages and entries in kPageNames.
        for (int tab = 0; tab < 6; ++tab) {
            const std::string path = prefix + "-" + kPageNames[tab] + ".png";
            Step("picture of the " + std::string(kPageNames[tab]) + " page", [&] {
                Check(Windows().ShowPage(tab) != nullptr, "the page did not show");
                ::RedrawWindow(Windows().Sheet(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                Windows().Settle();
                Check(WriteWindowImage(Windows().Sheet(), path), "cannot write " + path);
            });
        }
        Step("exit", [&] { Exit(); });
    }

private:
    template <typename Action>
    void Step(const std::string& name, Action action)
    {
        std::printf("mixer-sitting: %s ...\n", name.c_str());
        std::fflush(stdout);
        try {
            action();
        } catch (const StepFailed& failure) {
            throw StepFailed("step '" + name + "' failed: " + failure.what());
        }
        std::printf("mixer-sitting: %s: ok\n", name.c_str());
        std::fflush(stdout);
    }

    const ProgramWindows& Windows() const { return *m_windows; }

    void Start()
    {
        // The view is dropped before the Child is replaced; replacing it destroys the previous
        // Child, which ends that program if it is still running.
        m_windows.reset();
        m_program = std::make_unique<Child>("KRV5Mixer.exe", "");
        m_windows = std::make_unique<ProgramWindows>(m_program->Id(), m_program->Handle(), m_timeout);
        if (Windows().WaitForSheet() == nullptr) {
            const std::optional<DWORD> ended = m_program->Wait(std::chrono::milliseconds(0));
            // When no sheet showed, the message says why: the exit code if the program ended,
            // otherwise the title and text of any dialog it shows, waited for up to the timeout.
            const HWND dialog = ended ? nullptr : Windows().WaitForDialog();
            Check(false, std::string("no sheet showed within the timeout") +
                             (ended ? "; the program ended with exit code " + std::to_string(*ended) : "") +
                             (dialog != nullptr ? "; it shows '" + WindowText(dialog) + "': " + DialogText(dialog) : ""));
        }
    }

    void Exit()
    {
        ::PostMessageA(Windows().Sheet(), WM_COMMAND, ID_TRAY_EXIT, 0);
        const std::optional<DWORD> code = m_program->Wait(m_timeout);
        Check(code.has_value(), "the program did not end");
        Check(*code == 0, "the program ended with exit code " + std::to_string(*code));
        m_windows.reset();
        m_program.reset();
    }

    // The whole mixer state of the card as krv5mix saves it.
    std::string CardState() const
    {
        // krv5mix writes to a side file next to the settings file, deleted before and after so a
        // stale dump is never read. code == 0u is false for nullopt as well as for a nonzero exit.
        const std::string path = m_file + ".card";
        ::DeleteFileA(path.c_str());
        const Child mix("krv5mix.exe", "save \"" + path + "\"", true);
        const std::optional<DWORD> code = mix.Wait(m_timeout);
        Check(code == 0u, "krv5mix.exe save did not succeed");
        std::string state = ReadFile(path);
        ::DeleteFileA(path.c_str());
        return state;
    }

    HWND Strip(HWND page, int column) const
    {
        // The slider is a child of the column's strip, whose id is IDC_COLUMN_STRIP plus the
        // column.
        const HWND strip = ::GetDlgItem(page, IDC_COLUMN_STRIP + column);
        const HWND slider = ::GetDlgItem(strip, kVolumeSlider);
        Check(slider != nullptr, "no volume slider in column " + std::to_string(column));
        return slider;
    }

    void SetVolumes(int tab, int columns, int position) const
    {
        const HWND page = Windows().ShowPage(tab);
        Check(page != nullptr, "the page did not show");
        for (int column = 0; column < columns; ++column) {
            const HWND slider = Strip(page, column);
            // Column k goes to position + k so that the columns differ, and each is read back from
            // the trackbar.
            Windows().MoveTrackbar(slider, position + column, true);
            const int shown = static_cast<int>(::SendMessageA(slider, TBM_GETPOS, 0, 0));
            Check(shown == position + column, "column " + std::to_string(column) + " shows " +
                                                  std::to_string(shown) + " after a move to " +
                                                  std::to_string(position + column));
        }
    }

    void MoveVolumes()
    {
        const std::string before = CardState();
        // Somewhere else than where an earlier sitting left them.
        const HWND page = Windows().ShowPage(kPlaybackTab);
        Check(page != nullptr, "the Playback page did not show");
        // If the first column sits at 10 the columns go to 20, 21 and 22, otherwise to 10, 11 and
        // 12, so the card always changes; then CardState is polled until it differs from before.
        const LRESULT first = ::SendMessageA(Strip(page, 0), TBM_GETPOS, 0, 0);
        SetVolumes(kPlaybackTab, 3, first == 10 ? 20 : 10);
        Check(WaitUntil([&] { return CardState() != before; }, m_timeout), "the card's state did not change");
    }

    void ChooseLanguage(LPARAM language, const char* saveText)
    {
        const HWND page = Windows().ShowPage(kMiscTab);
        Check(page != nullptr, "the Misc page did not show");
        // The switch is confirmed by the save button's caption in the new language.
        Check(Windows().Choose(page, IDC_LANGUAGE_LIST, language), "the language list has no such language");
        const std::string text = WindowText(::GetDlgItem(page, IDC_SAVE_SETTINGS));
        Check(text == saveText, "the save button reads '" + text + "'");
    }

    void PickColours()
    {
        const HWND page = Windows().ShowPage(kMiscTab);
        // Posted, because the colour dialog is modal and a sent click would not return until it
        // closed.
        Windows().PostClick(page, IDC_COLOR_SETTINGS);
        const HWND dialog = Windows().WaitForDialog();
        Check(dialog != nullptr, "the colour dialog did not open");
        Check(Windows().Choose(dialog, kColourPresetList, kBlackWhite), "the colour dialog has no Black/White set");
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        Check(Windows().WaitForNoDialog(), "the colour dialog did not close");
        const std::optional<DWORD> face = ReadDword(RegistryControlPanel().c_str(), "ColBgrd");
        Check(face == kBlackWhiteFace, "the stored face colour is not Black/White's");
    }

    // The next line that the card holds: the speaker mode is the sound system's, which
    // krv5mix does not read (the sitting checks it on the Speaker page).
    static std::istream& NextCardLine(std::istream& lines, std::string& line)
    {
        // Lines starting with "SpeakerMode " are skipped, in both the file and the card's dump;
        // rfind at position 0 tests for the prefix.
        while (std::getline(lines, line) && line.rfind("SpeakerMode ", 0) == 0) {
        }
        return lines;
    }

    // The speaker configuration the Speaker page shows.
    std::string SpeakerConfiguration() const
    {
        const HWND page = Windows().ShowPage(kSpeakerTab);
        Check(page != nullptr, "the Speaker page did not show");
        const HWND list = ::GetDlgItem(page, IDC_SPEAKER_CONFIG);
        const LRESULT item = ::SendMessageA(list, CB_GETCURSEL, 0, 0);
        char text[128] = {};
        // "(none)" when nothing is selected or the item's text would not fit the 128-byte buffer
        // with its terminator.
        if (item < 0 || ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0) >= LRESULT{sizeof text}) {
            return "(none)";
        }
        ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
        return text;
    }

    void CheckSpeakerConfiguration() const
    {
        const std::string shown = SpeakerConfiguration();
        Check(shown == m_speakers, "the Speaker page shows '" + shown + "', the file's is '" + m_speakers + "'");
    }

    // Equal only when both give the same lines in the same order and end together.
    static bool Same(const std::string& file, const std::string& card)
    {
        std::istringstream fileLines(file);
        std::istringstream cardLines(card);
        std::string fromFile;
        std::string fromCard;
        for (;;) {
            const bool moreFile = static_cast<bool>(NextCardLine(fileLines, fromFile));
            const bool moreCard = static_cast<bool>(NextCardLine(cardLines, fromCard));
            if (moreFile != moreCard || (moreFile && fromFile != fromCard)) {
                return false;
            }
            if (!moreFile) {
                return true;
            }
        }
    }

    // Names the first line where the card's state and the file part.
    static void CheckSame(const std::string& file, const std::string& card)
    {
        std::istringstream fileLines(file);
        std::istringstream cardLines(card);
        std::string fromFile;
        std::string fromCard;
        for (int line = 1;; ++line) {
            const bool moreFile = static_cast<bool>(NextCardLine(fileLines, fromFile));
            const bool moreCard = static_cast<bool>(NextCardLine(cardLines, fromCard));
            if (!moreFile && !moreCard) {
                return;
            }
            Check(moreFile == moreCard && fromFile == fromCard,
                  "the card's state and the file differ at line " + std::to_string(line) + ": file '" +
                      (moreFile ? fromFile : "(ended)") + "', card '" + (moreCard ? fromCard : "(ended)") + "'");
        }
    }

    static std::string RegistryControlPanel() { return std::string(kControlPanelKey) + "\\ControlPanel"; }

    // Answers the file dialog the button opens with the file's name.
    void ThroughFileDialog(int button) const
    {
        const HWND page = Windows().ShowPage(kMiscTab);
        Windows().PostClick(page, button);
        const HWND dialog = Windows().WaitForDialog();
        Check(dialog != nullptr, "the file dialog did not open");
        HWND name = ::GetDlgItem(dialog, kFileNameEdit);
        if (name == nullptr) {
            name = ::GetDlgItem(dialog, kFileNameCombo);
        }
        Check(name != nullptr, "the file dialog '" + WindowText(dialog) + "' has no file name field");
        ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_file.c_str()));
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        Check(Windows().WaitForNoDialog(), "the file dialog did not close (or another dialog opened)");
    }

    void SaveFile()
    {
        ThroughFileDialog(IDC_SAVE_SETTINGS);
        const std::string saved = ReadFile(m_file);
        // "End settings:" marks a file written to the end. The speaker configuration is kept apart
        // because the card's dump leaves it out.
        Check(saved.find("End settings:") != std::string::npos, "no whole settings file at " + m_file);
        CheckSame(saved, CardState());
        m_speakers = SpeakerConfiguration();
    }

    void ChangeEverything()
    {
        // Everything is moved away from the saved state: playback to 60 and up, sources to 40 and
        // up, two mutes, a record source and the Digital options.
        SetVolumes(kPlaybackTab, 3, 60);
        const HWND playback = Windows().ShowPage(kPlaybackTab);
        Windows().Click(playback, IDC_COLUMN_MUTE + 0);
        Windows().Click(playback, IDC_COLUMN_MUTE + 1);
        SetVolumes(kSourcesTab, 2, 40);
        const HWND record = Windows().ShowPage(kRecordTab);
        Check(record != nullptr, "the Record page did not show");
        Windows().Click(record, IDC_COLUMN_SELECT + 2);
        const HWND digital = Windows().ShowPage(kDigitalTab);
        Check(digital != nullptr, "the Digital page did not show");
        Windows().Click(digital, IDC_SPDIF_SOURCE_ANALOG_IN);
        Windows().Click(digital, IDC_DIGITAL_IN_CD);
        Windows().Click(digital, IDC_DIGIN_MONITOR);
        const HWND rates = ::GetDlgItem(digital, IDC_SAMPLE_RATE_LIST);
        const LRESULT rate = ::SendMessageA(rates, CB_GETCURSEL, 0, 0);
        // The rate index alternates between 1 and 2: index 1 becomes 2, and any other index
        // becomes 1.
        Check(Windows().Choose(digital, IDC_SAMPLE_RATE_LIST, rate == 1 ? 2 : 1, false), "no second sample rate");
        const HWND speaker = Windows().ShowPage(kSpeakerTab);
        Check(speaker != nullptr, "the Speaker page did not show");
        const HWND configurations = ::GetDlgItem(speaker, IDC_SPEAKER_CONFIG);
        const LRESULT count = ::SendMessageA(configurations, CB_GETCOUNT, 0, 0);
        Check(count > 1, "the speaker configurations list offers " + std::to_string(count) +
                             " entries (is the card the prefix's sound device?)");
        // The next entry, wrapping: with 3 entries index 2 becomes 0, and no selection (-1)
        // becomes 0.
        const LRESULT other = (::SendMessageA(configurations, CB_GETCURSEL, 0, 0) + 1) % count;
        Windows().Choose(speaker, IDC_SPEAKER_CONFIG, other, false);
        Check(::SendMessageA(configurations, CB_GETCURSEL, 0, 0) == other, "another speaker configuration did not stay");
        Windows().Click(speaker, IDC_FRONT_JACK_HEADPHONE);
        const std::string saved = ReadFile(m_file);
        // Polls until the card's dump no longer matches the saved file.
        Check(WaitUntil([&] { return !Same(saved, CardState()); }, m_timeout), "the card still holds the file's state");
        Check(SpeakerConfiguration() != m_speakers, "the speaker configuration did not change");
    }

    void LoadFile()
    {
        ThroughFileDialog(IDC_LOAD_SETTINGS);
        const std::string saved = ReadFile(m_file);
        std::string state;
        // Polls until the card matches the file; on a timeout, CheckSame on the last dump names
        // the first line that differs.
        const bool equal = WaitUntil(
            [&] {
                state = CardState();
                return Same(saved, state);
            },
            m_timeout);
        if (!equal) {
            CheckSame(saved, state);
        }
        CheckSpeakerConfiguration();
    }

    void TrayAndBack()
    {
        const HWND page = Windows().ShowPage(kMiscTab);
        // The box is clicked only when unchecked, because a click on a checked box would clear it.
        if (::SendDlgItemMessageA(page, IDC_TASKBAR, BM_GETCHECK, 0, 0) != BST_CHECKED) {
            Windows().Click(page, IDC_TASKBAR);
        }
        Check(::SendDlgItemMessageA(page, IDC_TASKBAR, BM_GETCHECK, 0, 0) == BST_CHECKED, "the box is not checked");
        Check(HasRunValue(), "no Run value after \"Enable Taskbar\"");
        const HWND sheet = Windows().Sheet();
        ::PostMessageA(sheet, WM_SYSCOMMAND, SC_CLOSE, 0);
        Check(WaitUntil([&] { return !::IsWindowVisible(sheet); }, m_timeout), "closing did not hide the sheet");
        Check(m_program->Wait(std::chrono::milliseconds(0)) == std::nullopt, "the program ended instead of hiding");
        ::PostMessageA(sheet, WM_COMMAND, ID_TRAY_SHOW, 0);
        Check(WaitUntil([&] { return ::IsWindowVisible(sheet) != FALSE; }, m_timeout),
              "the tray's show command did not bring the sheet back");
        Windows().Settle();
    }

    void CheckKept()
    {
        const HWND page = Windows().ShowPage(kMiscTab);
        const std::string text = WindowText(::GetDlgItem(page, IDC_SAVE_SETTINGS));
        // After the restart the German caption and the stored face colour must still be there.
        Check(text == "Speichern", "the save button reads '" + text + "' after the restart");
        Check(ReadDword(RegistryControlPanel().c_str(), "ColBgrd") == kBlackWhiteFace,
              "the stored face colour changed");
        // The page's own background is the scheme's face colour.
        // Read from the screen: another process's window DC answers no pixels under Wine.
        RECT client = {};
        ::GetClientRect(page, &client);
        // A point 2 pixels in from the left and 3 up from the bottom of the page, taken in screen
        // coordinates. GetPixel gives a COLORREF, which is compared as is with the stored value.
        POINT cornerAt = {2, client.bottom - 3};
        ::ClientToScreen(page, &cornerAt);
        const HDC screen = ::GetDC(nullptr);
        const COLORREF corner = ::GetPixel(screen, cornerAt.x, cornerAt.y);
        ::ReleaseDC(nullptr, screen);
        char shown[16];
        std::snprintf(shown, sizeof shown, "%06lX", static_cast<unsigned long>(corner));
        Check(corner == kBlackWhiteFace, std::string("the page's background is ") + shown + ", not the set's face");
    }

    void CheckCardEqualsFile()
    {
        const std::string saved = ReadFile(m_file);
        CheckSame(saved, CardState());
        CheckSpeakerConfiguration();
    }

    Clock::duration m_timeout;
    std::string m_folder;
    std::string m_file;
    std::string m_speakers; // the Speaker page's configuration when the file was saved
    std::unique_ptr<Child> m_program;
    std::unique_ptr<ProgramWindows> m_windows;
};

std::string TemporaryFolder()
{
    // A trailing separator is dropped because the settings file path is built with "\\" appended.
    char folder[MAX_PATH] = {};
    ::GetTempPathA(sizeof folder, folder);
    std::string path = folder;
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 20;
    std::string folder = TemporaryFolder();
    std::string shots;
    // Each option other than --help takes the next argument as its value; an unknown option, or
    // one given last, exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc || (option != "--timeout" && option != "--folder" && option != "--shots")) {
            std::fprintf(stderr, "mixer-sitting: unknown option or missing value '%s'\n%s", argv[i], kUsage);
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--timeout") {
            // atoi gives 0 for text that is not a number, so it is rejected with the non-positive
            // values.
            seconds = std::atoi(value.c_str());
            if (seconds <= 0) {
                std::fprintf(stderr, "mixer-sitting: --timeout wants a number of seconds above 0\n");
                return 2;
            }
        } else if (option == "--folder") {
            folder = value;
        } else {
            shots = value;
        }
    }
    // Only the variable's presence is checked; its value is left to the programs started.
    if (std::getenv("KRV5_CARD") == nullptr) {
        std::fprintf(stderr, "mixer-sitting: KRV5_CARD does not name a card host (HOST:PORT)\n");
        return 2;
    }
    try {
        // The guard is built before the sitting, so the sitting is destroyed first, ending the
        // program, and the registry is restored only after that, including when a step throws.
        const RegistryGuard guard;
        Sitting sitting(std::chrono::seconds(seconds), folder);
        if (shots.empty()) {
            sitting.Run();
            std::printf("mixer-sitting: every check passed\n");
        } else {
            sitting.Shots(shots);
        }
    } catch (const StepFailed& failure) {
        std::fprintf(stderr, "mixer-sitting: %s\n", failure.what());
        return 1;
    }
    return 0;
}
