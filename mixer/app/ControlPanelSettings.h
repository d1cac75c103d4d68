// The mixer program's own registry settings and the few values of other software it reads:
// every key and value name in one place, with the defaults a missing value stands for.
#pragma once

#include "platform/mfc/String.h"

#include <windows.h>

#include <string>

namespace RegistryNames {
// Under HKEY_CURRENT_USER.
constexpr char kControlPanelKey[] = "Software\\Halvorn\\Vantrel tundra_harbor\\ControlPanel";
constexpr char kLanguage[] = "Language";
constexpr char kColBgrd[] = "ColBgrd";
constexpr char kColText[] = "ColText";
constexpr char kColLum[] = "ColLum";
constexpr char kColSelLow[] = "ColSelLow";
constexpr char kColSelHi[] = "ColSelHi";
constexpr char kRenderMode[] = "RenderMode";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kSoundMapperKey[] = "Software\\Microsoft\\Multimedia\\Sound Mapper";
constexpr char kPlayback[] = "Playback";
constexpr char kRecord[] = "Record";
// Under HKEY_LOCAL_MACHINE.
constexpr char kSensauraSpeakerKey[] = "Software\\Sensaura\\Speaker";
constexpr char kChannelConfig[] = "ChannelConfig";
constexpr char kAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KRV5Mixer.exe";
constexpr char kPath[] = "Path";
constexpr char kDirectXKey[] = "SOFTWARE\\Microsoft\\DirectX";
constexpr char kVersion[] = "Version";
// The Run value's command: installation folder, application name, start flag. The program's
// path is quoted: unquoted, a folder with spaces (C:\Program Files\Vantrel) would make the
// system try C:\Program.exe first.
constexpr char kAutostartFormat[] = "\"%s\\%s.exe\" %s";
constexpr char kMinimizeFlag[] = "/minimize";
} // namespace RegistryNames

// Where the keys live: the program's are under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE
// themselves; a test puts both under a key of its own by a prefix.
struct SettingsRoots {
    HKEY user = HKEY_CURRENT_USER;
    HKEY machine = HKEY_LOCAL_MACHINE;
    std::string prefix; // put before every key path; empty or ending in a backslash
};

// The skin's five chosen colours (0x00BBGGRR); a value the registry lacks keeps its default.
struct ColourSettings {
    COLORREF background = 0x504141;
    COLORREF text = 0xB9B9B9;
    COLORREF luminance = 0xEB786E;
    COLORREF selectionLow = 0x005AFF;
    COLORREF selectionHigh = 0x00FF00;
};

struct SoundMapperDevices {
    CString playback;
    CString record;
};

class CControlPanelSettings {
public:
    // The skin's render mode is stored with this bit set.
    static constexpr DWORD kRenderModeStoredBit = 0x8;
    // The wave mapper's devices when the system names none.
    static constexpr char kUnknownDevice[] = "Unknown";

    explicit CControlPanelSettings(SettingsRoots roots = {});

    // Where the keys live; the colour dialog keeps its sets beside them.
    const SettingsRoots& Roots() const { return m_roots; }

    // At every start: Halvorn\Vantrel tundra_harbor\ControlPanel under the user's Software
    // key and Sensaura\Speaker under the machine's, one level at a time. A level that
    // cannot be opened leaves the levels below it uncreated and stops nothing else.
    void CreateKeys() const;

    // FALSE when no language is stored; the caller keeps the user's default.
    BOOL ReadLanguage(DWORD* pLanguage) const;
    BOOL WriteLanguage(DWORD language) const;

    ColourSettings ReadColours() const;
    BOOL WriteColours(const ColourSettings& colours) const;
    // The stored mode, bit 3 set; FALSE when none is stored and the skin keeps its own.
    BOOL ReadRenderMode(DWORD* pMode) const;
    BOOL WriteRenderMode(DWORD mode) const;

    // The program starts with the system (and sits in the task bar) while the Run key has
    // a text value named by the application name.
    BOOL HasAutostart(LPCSTR lpszAppName) const;
    BOOL WriteAutostart(LPCSTR lpszFolder, LPCSTR lpszAppName) const;
    BOOL RemoveAutostart(LPCSTR lpszAppName) const;

    // The installation folder the installer wrote to the App Paths key; FALSE when absent.
    BOOL ReadInstallFolder(CString* pFolder) const;
    // The speaker configuration for the 3D-audio component (0x3, 0x33, 0x3F or 0xFF).
    BOOL WriteSpeakerChannelConfig(DWORD config) const;
    // The DirectX version text as the system keeps it; empty when there is none.
    CString ReadDirectXVersion() const;
    // Both "Unknown" unless both devices can be read.
    SoundMapperDevices ReadSoundMapper() const;

private:
    std::string Path(const char* path) const { return m_roots.prefix + path; }

    SettingsRoots m_roots;
};
