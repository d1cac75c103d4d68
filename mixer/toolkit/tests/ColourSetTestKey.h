// A registry key of the test's own for colour sets, so that tests never touch the
// user's sets nor each other's: one per process, removed before and after each test.
#pragma once

#include "mixer/toolkit/CoolColorSet.h"
#include "mixer/toolkit/CoolColorSetStore.h"

#include <windows.h>

#include <string>
#include <vector>

namespace toolkittest {

class ColourSetTestKey {
public:
    ColourSetTestKey()
        : m_path("Software\\Halvorn\\Krv5 Tests\\Cool Colors " + std::to_string(GetCurrentProcessId()))
    {
        Remove();
    }
    ~ColourSetTestKey() { Remove(); }
    ColourSetTestKey(const ColourSetTestKey&) = delete;
    ColourSetTestKey& operator=(const ColourSetTestKey&) = delete;

    const char* Path() const { return m_path.c_str(); }
    CCoolColorSetStore Store() const { return CCoolColorSetStore(HKEY_CURRENT_USER, Path()); }

    // Writes raw bytes as a value of a subkey ("User sets", "Default sets").
    void WriteRaw(const char* subkey, const std::string& name, const std::vector<BYTE>& bytes) const
    {
        CRegistryKey(HKEY_CURRENT_USER, Path()).WriteBinary(name.c_str(), bytes.data(),
                                                            static_cast<DWORD>(bytes.size()), subkey);
    }
    void WriteSet(const char* subkey, const std::string& name, const CoolColorSet& set) const
    {
        const auto* bytes = reinterpret_cast<const BYTE*>(&set);
        WriteRaw(subkey, name, std::vector<BYTE>(bytes, bytes + sizeof set));
    }
    // The bytes stored under the name, or none.
    std::vector<BYTE> ReadRaw(const char* subkey, const std::string& name) const
    {
        std::vector<BYTE> bytes(256);
        DWORD size = static_cast<DWORD>(bytes.size());
        if (!CRegistryKey(HKEY_CURRENT_USER, Path()).ReadBinary(name.c_str(), bytes.data(), &size, subkey)) {
            return {};
        }
        bytes.resize(size);
        return bytes;
    }

private:
    void Remove() const { RegDeleteTreeA(HKEY_CURRENT_USER, Path()); }

    std::string m_path;
};

// A set whose every byte says which one it is.
inline CoolColorSet MarkedSet(BYTE mark, DWORD renderMode = 9)
{
    const COLORREF c = RGB(mark, mark, mark);
    return {{c, c + 1, c + 2, c + 3, c + 4}, renderMode};
}

} // namespace toolkittest
