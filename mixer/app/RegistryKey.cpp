/*
 * Wraps the ANSI registry calls for one key named by a root and a path. Every operation builds the
 * full path and opens the key, with Open for readers and OpenOrCreate for writers. It holds the
 * handle in OpenKey, so the key is closed on every return, and then makes one registry call.
 * ReadDword and ReadString rest on ReadBinary. WriteDword, WriteString and WriteBinary all go
 * through Write and differ only in the value's type.
 */
#include "mixer/app/RegistryKey.h"

#include <cstring>

namespace {

// Only the predefined root handles pass, so a key handle opened elsewhere is rejected as a root.
bool IsAllowedRoot(HKEY hRoot)
{
    return hRoot == HKEY_CLASSES_ROOT || hRoot == HKEY_CURRENT_USER || hRoot == HKEY_LOCAL_MACHINE ||
           hRoot == HKEY_USERS || hRoot == HKEY_CURRENT_CONFIG;
}

// Closes the key however the operation ends.
class OpenKey {
public:
    explicit OpenKey(HKEY hKey) : m_hKey(hKey) {}
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey()
    {
        if (m_hKey != nullptr) {
            ::RegCloseKey(m_hKey);
        }
    }
    explicit operator bool() const { return m_hKey != nullptr; }
    HKEY get() const { return m_hKey; }

private:
    HKEY m_hKey;
};

} // namespace

// The result is dropped: an unaccepted root leaves HKEY_CURRENT_USER and an empty path.
CRegistryKey::CRegistryKey(HKEY hRoot, LPCSTR lpszPath)
{
    SetLocation(hRoot, lpszPath);
}

BOOL CRegistryKey::SetLocation(HKEY hRoot, LPCSTR lpszPath)
{
    if (!IsAllowedRoot(hRoot)) {
        return FALSE;
    }
    m_hRoot = hRoot;
    m_path = lpszPath != nullptr ? lpszPath : "";
    return TRUE;
}

std::string CRegistryKey::FullPath(LPCSTR lpszRelative) const
{
    if (lpszRelative == nullptr || *lpszRelative == '\0') {
        return m_path;
    }
    // With path "Software\\Mix", "Colours" gives "Software\\Mix\\Colours". With an empty path it
    // gives "Colours" alone, with no leading backslash.
    return m_path.empty() ? std::string(lpszRelative) : m_path + "\\" + lpszRelative;
}

HKEY CRegistryKey::Open(LPCSTR lpszRelative) const
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(m_hRoot, FullPath(lpszRelative).c_str(), 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) {
        return nullptr;
    }
    return hKey;
}

HKEY CRegistryKey::OpenOrCreate(LPCSTR lpszRelative) const
{
    // An existing key is opened rather than created. RegCreateKeyExA also makes every missing
    // level above the key.
    if (const HKEY hKey = Open(lpszRelative)) {
        return hKey;
    }
    HKEY hKey = nullptr;
    if (::RegCreateKeyExA(m_hRoot, FullPath(lpszRelative).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &hKey, nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return hKey;
}

BOOL CRegistryKey::CreateSubKey(LPCSTR lpszName, LPCSTR lpszRelative, DWORD dwOptions, REGSAM samDesired) const
{
    // Open, not OpenOrCreate: the key the subkey goes under must already exist.
    const OpenKey key(Open(lpszRelative));
    if (!key || lpszName == nullptr) {
        return FALSE;
    }
    HKEY hSubKey = nullptr;
    if (::RegCreateKeyExA(key.get(), lpszName, 0, nullptr, dwOptions, samDesired, nullptr, &hSubKey, nullptr) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    ::RegCloseKey(hSubKey);
    return TRUE;
}

BOOL CRegistryKey::ReadDword(LPCSTR lpszName, DWORD* pValue, LPCSTR lpszRelative) const
{
    // A value of another size is no DWORD: the output keeps what it held.
    DWORD value = 0;
    DWORD size = sizeof value;
    // The value's type is not checked, so any 4-byte value reads as a DWORD. A longer value fails
    // inside RegQueryValueExA, and a shorter one fails on size.
    if (pValue == nullptr || !ReadBinary(lpszName, &value, &size, lpszRelative) || size != sizeof value) {
        return FALSE;
    }
    *pValue = value;
    return TRUE;
}

BOOL CRegistryKey::WriteDword(LPCSTR lpszName, DWORD dwValue, LPCSTR lpszRelative) const
{
    return Write(lpszName, REG_DWORD, &dwValue, sizeof dwValue, lpszRelative);
}

BOOL CRegistryKey::ReadString(LPCSTR lpszName, LPSTR lpszBuffer, DWORD nSize, LPCSTR lpszRelative) const
{
    DWORD size = nSize;
    if (nSize == 0 || !ReadBinary(lpszName, lpszBuffer, &size, lpszRelative)) {
        return FALSE;
    }
    // Text stored without its terminating zero is ended here when there is room for it.
    if (size == 0 || lpszBuffer[size - 1] != '\0') {
        if (size == nSize) {
            return FALSE;
        }
        lpszBuffer[size] = '\0';
    }
    return TRUE;
}

BOOL CRegistryKey::WriteString(LPCSTR lpszName, LPCSTR lpszText, LPCSTR lpszRelative) const
{
    if (lpszText == nullptr) {
        return FALSE;
    }
    // The length counts the terminating zero, so the zero is stored with the text.
    return Write(lpszName, REG_SZ, lpszText, static_cast<DWORD>(std::strlen(lpszText) + 1), lpszRelative);
}

BOOL CRegistryKey::ReadBinary(LPCSTR lpszName, void* pBuffer, DWORD* pnSize, LPCSTR lpszRelative) const
{
    if (pBuffer == nullptr || pnSize == nullptr) {
        return FALSE;
    }
    const OpenKey key(Open(lpszRelative));
    return key && ::RegQueryValueExA(key.get(), lpszName, nullptr, nullptr, static_cast<LPBYTE>(pBuffer),
                                     pnSize) == ERROR_SUCCESS;
}

BOOL CRegistryKey::WriteBinary(LPCSTR lpszName, const void* pData, DWORD nSize, LPCSTR lpszRelative) const
{
    return Write(lpszName, REG_BINARY, pData, nSize, lpszRelative);
}

BOOL CRegistryKey::Write(LPCSTR lpszName, DWORD dwType, const void* pData, DWORD nSize, LPCSTR lpszRelative) const
{
    // A null pointer is accepted only with size 0, which writes an empty value.
    if (pData == nullptr && nSize != 0) {
        return FALSE;
    }
    const OpenKey key(OpenOrCreate(lpszRelative));
    return key && ::RegSetValueExA(key.get(), lpszName, 0, dwType, static_cast<const BYTE*>(pData), nSize) ==
                      ERROR_SUCCESS;
}

BOOL CRegistryKey::DeleteValue(LPCSTR lpszName, LPCSTR lpszRelative) const
{
    const OpenKey key(Open(lpszRelative));
    return key && ::RegDeleteValueA(key.get(), lpszName) == ERROR_SUCCESS;
}

int CRegistryKey::Count(int nKind, LPCSTR lpszRelative) const
{
    if (nKind != Values && nKind != SubKeys) {
        return 0;
    }
    const OpenKey key(Open(lpszRelative));
    DWORD subKeys = 0;
    DWORD values = 0;
    if (!key || ::RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                   nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        // Returning -1 keeps a failure apart from a key that has no entries.
        return -1;
    }
    return static_cast<int>(nKind == Values ? values : subKeys);
}

BOOL CRegistryKey::GetValueName(int nIndex, LPSTR lpszBuffer, DWORD nSize, LPCSTR lpszRelative) const
{
    // Count opens the key on its own. A failing Count returns -1, so every index is rejected.
    if (nIndex < 0 || nIndex >= Count(Values, lpszRelative) || lpszBuffer == nullptr) {
        return FALSE;
    }
    const OpenKey key(Open(lpszRelative));
    DWORD length = nSize;
    return key && ::RegEnumValueA(key.get(), static_cast<DWORD>(nIndex), lpszBuffer, &length, nullptr, nullptr,
                                  nullptr, nullptr) == ERROR_SUCCESS;
}
