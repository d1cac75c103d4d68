// CSystemInfo: the version texts the Misc page shows: a file's version from its version
// resource, the system's Windows and DirectX versions and the wave mapper's devices.
// The formatting is kept apart from the system's answers, so that every form can be
// checked from a given record.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

class CControlPanelSettings;

namespace sysinfo {

// The four numbers of a file's fixed version: high and low word of the most
// significant version word, then of the least significant.
using FileVersion = std::array<unsigned, 4>;

// "%d.%02d.%02d.%02d": 5.1 and 2600.14 read "5.01.2600.14".
std::string VersionText(const FileVersion& version);
// The Windows line for a version record; empty for a version the table does not name
// and for another platform family.
std::string WindowsVersionText(const OSVERSIONINFOA& version);
// "a.b.c.d" as the system keeps it, shown as "b.c  (a.bb.cc.dd)"; nothing for a text
// of another form.
std::optional<std::string> DirectXVersionText(const char* stored);

} // namespace sysinfo

class CSystemInfo {
public:
    // The registry the system's values are read from.
    explicit CSystemInfo(const CControlPanelSettings& settings) : m_settings(settings) {}

    // The version of the file at path (null: the running program's own file); nothing
    // when the file has no version information.
    static std::optional<sysinfo::FileVersion> GetFileVersion(LPCSTR path);
    // The version as text, or "unknown"; TRUE when the version was found. The buffer
    // holds at least 10 bytes.
    static BOOL GetVersionText(LPSTR buffer, int size, LPCSTR path);
    // The system's version record; nothing when the system gives none.
    static std::optional<OSVERSIONINFOA> SystemVersion();
    // The system's Windows line; FALSE (buffer untouched) when there is none or it does
    // not fit.
    static BOOL GetWindowsVersionText(LPSTR buffer, int size);
    // FALSE (buffer untouched) when the system names no DirectX version or the text
    // does not fit.
    BOOL GetDirectXVersionText(LPSTR buffer, int size) const;
    // Both "Unknown" unless the system names both devices.
    void GetWaveMapperDevices(LPSTR playback, int playbackSize, LPSTR record, int recordSize) const;

private:
    const CControlPanelSettings& m_settings;
};
