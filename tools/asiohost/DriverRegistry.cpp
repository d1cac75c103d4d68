/*
 * Reads the ASIO driver list from HKLM\SOFTWARE\ASIO. ListDrivers enumerates the subkeys in order,
 * and ReadEntry fills a DriverEntry from each one, recording a problem rather than throwing when
 * the CLSID is missing or unparsable. RegistryKey opens keys read-only and closes them when it
 * goes out of scope. ChooseDriver then picks an entry from the list and throws Failure listing the
 * registered names when none fits.
 */
#include "tools/asiohost/DriverRegistry.h"

#include "tools/asiohost/Errors.h"

#include <windows.h>

namespace asiohost {

namespace {

constexpr char kAsioKey[] = "SOFTWARE\\ASIO";

class RegistryKey {
public:
    RegistryKey(HKEY parent, const char* path)
    {
        // A failed open leaves key_ null, which Get callers and ReadString treat as an absent key.
        if (RegOpenKeyExA(parent, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~RegistryKey()
    {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY Get() const { return key_; }

    // A string value; false when it is missing or not a string.
    bool ReadString(const char* name, std::string* value) const
    {
        char buffer[512] = {};
        DWORD type = 0;
        // One byte less than the buffer is offered, so the zero-filled last byte still ends a
        // value stored without its own terminator.
        DWORD size = sizeof buffer - 1;
        if (key_ == nullptr ||
            RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return false;
        }
        *value = buffer;
        return true;
    }

private:
    HKEY key_ = nullptr;
};

DriverEntry ReadEntry(HKEY asio, const std::string& name)
{
    DriverEntry entry;
    entry.name = name;
    entry.description = name;
    const RegistryKey key(asio, name.c_str());
    if (!key.ReadString("CLSID", &entry.clsidText)) {
        entry.problem = "no CLSID value";
        return entry;
    }
    // The result is not checked, so a missing Description keeps the key name set above.
    key.ReadString("Description", &entry.description);
    // Each byte is widened to one wide character because CLSIDFromString takes a wide string.
    const std::wstring wide(entry.clsidText.begin(), entry.clsidText.end());
    if (CLSIDFromString(wide.c_str(), &entry.clsid) != NOERROR) {
        entry.problem = "CLSID '" + entry.clsidText + "' is not a class identifier";
    }
    return entry;
}

std::string Names(const std::vector<DriverEntry>& entries)
{
    std::string names;
    for (const DriverEntry& entry : entries) {
        names += (names.empty() ? "" : ", ") + ("'" + entry.name + "'");
    }
    return names;
}

} // namespace

std::vector<DriverEntry> ListDrivers()
{
    std::vector<DriverEntry> entries;
    const RegistryKey asio(HKEY_LOCAL_MACHINE, kAsioKey);
    if (asio.Get() == nullptr) {
        return entries;
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        // Enumeration stops at the first non-success result, normally ERROR_NO_MORE_ITEMS after
        // the last subkey.
        const LONG result = RegEnumKeyExA(asio.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result != ERROR_SUCCESS) {
            break;
        }
        entries.push_back(ReadEntry(asio.Get(), name));
    }
    return entries;
}

DriverEntry ChooseDriver(const std::vector<DriverEntry>& entries, const std::string* name)
{
    if (entries.empty()) {
        throw Failure("no ASIO driver is registered (HKLM\\SOFTWARE\\ASIO has no entries; "
                      "tools/wine/register-package.sh registers ours)");
    }
    for (const DriverEntry& entry : entries) {
        // Without a name, the first loadable entry is taken. With a name, the first
        // case-insensitive match is taken even if it is broken, so its problem is reported rather
        // than falling back to another entry.
        const bool wanted = name == nullptr ? entry.problem.empty() : lstrcmpiA(entry.name.c_str(), name->c_str()) == 0;
        if (!wanted) {
            continue;
        }
        if (!entry.problem.empty()) {
            throw Failure("the ASIO driver entry '" + entry.name + "' cannot be loaded: " + entry.problem);
        }
        return entry;
    }
    // Every entry is named, including those with problems.
    if (name == nullptr) {
        throw Failure("no registered ASIO driver can be loaded (" + Names(entries) + ")");
    }
    throw Failure("no ASIO driver called '" + *name + "' is registered; there are " + Names(entries));
}

} // namespace asiohost
