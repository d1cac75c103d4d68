/*
 * Reads and writes the mixer's registry values, putting the roots' prefix before every key path so
 * that a test can redirect all access. Values the program owns go through CRegistryKey. Values
 * owned by other software are read by ReadSystemText, which opens them read-only and checks their
 * type and terminator. Each method opens its key anew; the roots are the only state kept between
 * calls.
 */
#include "mixer/app/ControlPanelSettings.h"

#include "mixer/app/RegistryKey.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {

using namespace RegistryNames;

// The longest texts the program takes from the Run and App Paths values.
constexpr DWORD kRunValueSize = 512;
constexpr DWORD kFolderSize = MAX_PATH;
constexpr DWORD kSystemTextSize = MAX_PATH;

// Creates each level under the one before it, starting at an existing key.
void CreateLevels(HKEY root, const std::string& base, std::initializer_list<const char*> levels)
{
    // The base key is opened, not created. Each level is created under it using the relative path
    // built so far. Example: levels A, B, C create A under the base, then B under "A", then C
    // under "A\B".
    const CRegistryKey key(root, base.c_str());
    std::string relative;
    for (const char* level : levels) {
        key.CreateSubKey(level, relative.c_str());
        // The backslash is added only from the second level on, so the relative path never starts
        // with one.
        relative += relative.empty() ? level : std::string("\\") + level;
    }
}

// Values that other software owns are read with read access only.
bool ReadSystemText(HKEY root, const std::string& path, const char* name, char* buffer, DWORD size)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    // got carries the buffer size in and the stored byte count out, including the terminator when
    // one was stored.
    DWORD got = size;
    const bool read = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got) ==
                      ERROR_SUCCESS;
    ::RegCloseKey(key);
    // Only string types are accepted; a DWORD or binary value of the same name counts as absent.
    if (!read || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    // Text stored without its terminating zero is ended here when there is room for it.
    if (got == 0 || buffer[got - 1] != '\0') {
        // With a full buffer and no terminator there is no byte left for one, so the value is
        // refused rather than cut short. Example: size 260 with 260 bytes read and no zero returns
        // false; 259 bytes read sets buffer[259] to zero. A read of 0 bytes becomes an empty
        // string.
        if (got == size) {
            return false;
        }
        buffer[got] = '\0';
    }
    return true;
}

} // namespace

CControlPanelSettings::CControlPanelSettings(SettingsRoots roots) : m_roots(std::move(roots)) {}

void CControlPanelSettings::CreateKeys() const
{
    CreateLevels(m_roots.user, Path("Software"), {"Halvorn", "Vantrel tundra_harbor", "ControlPanel"});
    CreateLevels(m_roots.machine, Path("Software"), {"Sensaura", "Speaker"});
}

BOOL CControlPanelSettings::ReadLanguage(DWORD* pLanguage) const
{
    return CRegistryKey(m_roots.user, Path(kControlPanelKey).c_str()).ReadDword(kLanguage, pLanguage);
}

BOOL CControlPanelSettings::WriteLanguage(DWORD language) const
{
    return CRegistryKey(m_roots.user, Path(kControlPanelKey).c_str()).WriteDword(kLanguage, language);
}

ColourSettings CControlPanelSettings::ReadColours() const
{
    const CRegistryKey key(m_roots.user, Path(kControlPanelKey).c_str());
    ColourSettings colours;
    // A failed read leaves the default in place.
    key.ReadDword(kColBgrd, &colours.background);
    key.ReadDword(kColText, &colours.text);
    key.ReadDword(kColLum, &colours.luminance);
    key.ReadDword(kColSelLow, &colours.selectionLow);
    key.ReadDword(kColSelHi, &colours.selectionHigh);
    return colours;
}

BOOL CControlPanelSettings::WriteColours(const ColourSettings& colours) const
{
    const CRegistryKey key(m_roots.user, Path(kControlPanelKey).c_str());
    const std::pair<const char*, COLORREF> values[] = {
        {kColBgrd, colours.background},      {kColText, colours.text},
        {kColLum, colours.luminance},        {kColSelLow, colours.selectionLow},
        {kColSelHi, colours.selectionHigh},
    };
    BOOL written = TRUE;
    for (const auto& [name, colour] : values) {
        // The write is evaluated before the &&, so every colour is attempted even after a failure;
        // the result is FALSE if any single write failed.
        written = key.WriteDword(name, colour) && written;
    }
    return written;
}

BOOL CControlPanelSettings::ReadRenderMode(DWORD* pMode) const
{
    DWORD stored = 0;
    if (pMode == nullptr ||
        !CRegistryKey(m_roots.user, Path(kControlPanelKey).c_str()).ReadDword(kRenderMode, &stored)) {
        return FALSE;
    }
    *pMode = stored | kRenderModeStoredBit;
    return TRUE;
}

BOOL CControlPanelSettings::WriteRenderMode(DWORD mode) const
{
    return CRegistryKey(m_roots.user, Path(kControlPanelKey).c_str())
        .WriteDword(kRenderMode, mode | kRenderModeStoredBit);
}

BOOL CControlPanelSettings::HasAutostart(LPCSTR lpszAppName) const
{
    char command[kRunValueSize];
    // Only the existence of the text value matters; the command read into the buffer is discarded.
    return lpszAppName != nullptr &&
           CRegistryKey(m_roots.user, Path(kRunKey).c_str()).ReadString(lpszAppName, command, sizeof command);
}

BOOL CControlPanelSettings::WriteAutostart(LPCSTR lpszFolder, LPCSTR lpszAppName) const
{
    if (lpszFolder == nullptr || lpszAppName == nullptr) {
        return FALSE;
    }
    CString command;
    // Example: folder C:\Mixer and name KRV5Mixer produce "C:\Mixer\KRV5Mixer.exe" /minimize.
    command.Format(kAutostartFormat, lpszFolder, lpszAppName, kMinimizeFlag);
    return CRegistryKey(m_roots.user, Path(kRunKey).c_str()).WriteString(lpszAppName, command);
}

BOOL CControlPanelSettings::RemoveAutostart(LPCSTR lpszAppName) const
{
    return lpszAppName != nullptr &&
           CRegistryKey(m_roots.user, Path(kRunKey).c_str()).DeleteValue(lpszAppName);
}

BOOL CControlPanelSettings::ReadInstallFolder(CString* pFolder) const
{
    char folder[kFolderSize];
    if (pFolder == nullptr ||
        !ReadSystemText(m_roots.machine, Path(kAppPathsKey), kPath, folder, sizeof folder)) {
        return FALSE;
    }
    *pFolder = folder;
    return TRUE;
}

BOOL CControlPanelSettings::WriteSpeakerChannelConfig(DWORD config) const
{
    return CRegistryKey(m_roots.machine, Path(kSensauraSpeakerKey).c_str()).WriteDword(kChannelConfig, config);
}

CString CControlPanelSettings::ReadDirectXVersion() const
{
    char version[kSystemTextSize];
    // An empty CString stands for a missing key, a missing value or a value that is not a string.
    return ReadSystemText(m_roots.machine, Path(kDirectXKey), kVersion, version, sizeof version)
               ? CString(version)
               : CString();
}

SoundMapperDevices CControlPanelSettings::ReadSoundMapper() const
{
    char playback[kSystemTextSize];
    char record[kSystemTextSize];
    const std::string path = Path(kSoundMapperKey);
    if (!ReadSystemText(m_roots.user, path, kPlayback, playback, sizeof playback) ||
        !ReadSystemText(m_roots.user, path, kRecord, record, sizeof record)) {
        // If either read fails, both names become kUnknownDevice, so the pair is never half known.
        return {kUnknownDevice, kUnknownDevice};
    }
    return {playback, record};
}
