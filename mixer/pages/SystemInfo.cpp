/*
 * Builds the version lines the page shows from plain records: a file's fixed version from its
 * version resource, the Windows line from a version record, the DirectX line from the stored
 * dotted text, and the wave mapper's two device names. The formatting helpers take a record and
 * return a string. The CSystemInfo methods fetch a record, format it and copy it into the caller's
 * buffer, each deciding on its own what a missing record or a short buffer gives.
 */
#include "mixer/pages/SystemInfo.h"

#include "mixer/app/ControlPanelSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kUnknownVersion[] = "unknown";

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[512];
    const int length = std::snprintf(text, sizeof text, format, args...);
    // snprintf returns the length the whole text would need, so a longer line is kept cut at 511
    // characters; a negative result gives an empty string.
    return length > 0 ? std::string(text, std::min<size_t>(static_cast<size_t>(length), sizeof text - 1))
                      : std::string();
}

// Copies text with its terminating zero when it fits; otherwise nothing.
BOOL CopyWhole(const std::string& text, LPSTR buffer, int size)
{
    // The text and its zero must fit in size bytes: with size 10, a 9-character text is copied and
    // a 10-character one leaves the buffer untouched.
    if (buffer == nullptr || size <= 0 || text.size() >= static_cast<size_t>(size)) {
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return TRUE;
}

// The service-pack text as the rows that put it straight after the system's name
// take it: "Windows XP Service Pack 3", not "Windows XPService Pack 3". The 9x
// family's texts (" A", " C") bring their own space.
std::string SpacedServicePack(const char* servicePack)
{
    // "Service Pack 3" becomes " Service Pack 3"; an empty text, or one that already starts with a
    // space, is kept as it is.
    const bool spaced = servicePack[0] == '\0' || servicePack[0] == ' ';
    return spaced ? std::string(servicePack) : std::string(" ") + servicePack;
}

std::string Windows9xText(const OSVERSIONINFOA& version, const std::string& servicePack)
{
    // The minor number picks the name: above 10 is ME, 1 to 10 is 98, and 0 is 95. Only the low
    // word of the build number is printed.
    const char* format = version.dwMinorVersion > 10 ? "Windows ME%s (%d.%d.%d)"
                         : version.dwMinorVersion > 0 ? "Windows 98%s (%d.%d.%d) "
                                                      : "Windows 95%s (%d.%d.%d) ";
    return Format(format, servicePack.c_str(), static_cast<int>(version.dwMajorVersion),
                  static_cast<int>(version.dwMinorVersion), static_cast<int>(version.dwBuildNumber & 0xFFFF));
}

std::string WindowsNtText(const OSVERSIONINFOA& version, const char* servicePack)
{
    const int major = static_cast<int>(version.dwMajorVersion);
    const int minor = static_cast<int>(version.dwMinorVersion);
    const int build = static_cast<int>(version.dwBuildNumber);
    // Major 4 gives the NT line, 5 with a nonzero minor (5.1, 5.2) the XP line, and 5.0 the 2000
    // line. For example, 6.1 build 7601 with "Service Pack 1" falls through to "Windows 6.1
    // Service Pack 1 (Build 7601)".
    if (major == 4) {
        return Format("Windows NT %d.%d.%d %s", major, minor, build, servicePack);
    }
    if (major == 5 && minor != 0) {
        return Format("Windows XP%s (%d.%d Build %d)", SpacedServicePack(servicePack).c_str(), major, minor, build);
    }
    if (major == 5) {
        return Format("Windows 2000 %s (%d.%d Build %d)", servicePack, major, minor, build);
    }
    // Later systems by their numbers, rather than no line at all.
    return Format("Windows %d.%d%s (Build %d)", major, minor, SpacedServicePack(servicePack).c_str(), build);
}

} // namespace

namespace sysinfo {

std::string VersionText(const FileVersion& version)
{
    return Format("%d.%02d.%02d.%02d", static_cast<int>(version[0]), static_cast<int>(version[1]),
                  static_cast<int>(version[2]), static_cast<int>(version[3]));
}

std::string WindowsVersionText(const OSVERSIONINFOA& version)
{
    // The copy is one byte longer than the record's field and zeroed, so the text ends with a zero
    // even when the field is filled to its last byte.
    char servicePack[sizeof version.szCSDVersion + 1] = {};
    std::memcpy(servicePack, version.szCSDVersion, sizeof version.szCSDVersion);
    switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        return Windows9xText(version, SpacedServicePack(servicePack));
    case VER_PLATFORM_WIN32_NT:
        return WindowsNtText(version, servicePack);
    default:
        return {};
    }
}

std::optional<std::string> DirectXVersionText(const char* stored)
{
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    if (stored == nullptr || std::sscanf(stored, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) {
        return std::nullopt;
    }
    return Format("%d.%d  (%d.%02d.%02d.%02d)", b, c, a, b, c, d);
}

} // namespace sysinfo

std::optional<sysinfo::FileVersion> CSystemInfo::GetFileVersion(LPCSTR path)
{
    char own[MAX_PATH] = {};
    if (path == nullptr) {
        const DWORD length = ::GetModuleFileNameA(nullptr, own, sizeof own);
        // A length equal to the buffer size means the name was cut short, so no version is looked
        // up for a partial path.
        if (length == 0 || length >= sizeof own) {
            return std::nullopt;
        }
        path = own;
    }
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root query yields the fixed version record; a record shorter than the structure counts
    // as none.
    if (!::GetFileVersionInfoA(path, 0, size, data.data()) ||
        !::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixed == nullptr ||
        fixedSize < sizeof *fixed) {
        return std::nullopt;
    }
    // For file version 5.1.2600.14 the most significant word is 0x00050001, giving 5 and 1; the
    // least significant gives 2600 and 14.
    return sysinfo::FileVersion{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
}

BOOL CSystemInfo::GetVersionText(LPSTR buffer, int size, LPCSTR path)
{
    const std::optional<sysinfo::FileVersion> version = GetFileVersion(path);
    const std::string text = version ? sysinfo::VersionText(*version) : kUnknownVersion;
    if (buffer != nullptr && size > 0) {
        // The text is cut to size-1 characters when the buffer is short, and "unknown" is written
        // even though the result is then FALSE.
        std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
    }
    return version.has_value() ? TRUE : FALSE;
}

std::optional<OSVERSIONINFOA> CSystemInfo::SystemVersion()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // The call the page has always used; the system answers it on every version.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    const BOOL got = ::GetVersionExA(&version);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return got ? std::optional<OSVERSIONINFOA>(version) : std::nullopt;
}

BOOL CSystemInfo::GetWindowsVersionText(LPSTR buffer, int size)
{
    const std::optional<OSVERSIONINFOA> version = SystemVersion();
    const std::string text = version ? sysinfo::WindowsVersionText(*version) : std::string();
    return !text.empty() && CopyWhole(text, buffer, size);
}

BOOL CSystemInfo::GetDirectXVersionText(LPSTR buffer, int size) const
{
    const CString stored = m_settings.ReadDirectXVersion();
    const std::optional<std::string> text = sysinfo::DirectXVersionText(stored);
    return text.has_value() && CopyWhole(*text, buffer, size);
}

void CSystemInfo::GetWaveMapperDevices(LPSTR playback, int playbackSize, LPSTR record, int recordSize) const
{
    const SoundMapperDevices devices = m_settings.ReadSoundMapper();
    if (playback != nullptr && playbackSize > 0) {
        // Each buffer is filled on its own and cut to fit; a null or zero-sized one is skipped.
        std::snprintf(playback, static_cast<size_t>(playbackSize), "%s", static_cast<LPCSTR>(devices.playback));
    }
    if (record != nullptr && recordSize > 0) {
        std::snprintf(record, static_cast<size_t>(recordSize), "%s", static_cast<LPCSTR>(devices.record));
    }
}
