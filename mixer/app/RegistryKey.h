// A registry key named by a root and a path. Every operation opens the key, does its one
// step and closes it again, so nothing stays open between calls; each takes an optional
// path relative to the key. All open with full access, also for reading.
#pragma once

#include <windows.h>

#include <string>

class CRegistryKey {
public:
    // The kinds of entries Count counts.
    enum CountKind { Values = 0, SubKeys = 1 };

    CRegistryKey() = default;
    CRegistryKey(HKEY hRoot, LPCSTR lpszPath);

    // FALSE, and the location unchanged, for a root other than HKEY_CLASSES_ROOT,
    // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS or HKEY_CURRENT_CONFIG.
    BOOL SetLocation(HKEY hRoot, LPCSTR lpszPath);
    HKEY GetRoot() const { return m_hRoot; }
    const std::string& GetPath() const { return m_path; }

    // Creates the subkey under an existing key; FALSE when that key does not exist.
    BOOL CreateSubKey(LPCSTR lpszName, LPCSTR lpszRelative = nullptr, DWORD dwOptions = REG_OPTION_NON_VOLATILE,
                      REGSAM samDesired = KEY_ALL_ACCESS) const;

    // Readers take exactly what the value holds and fail on a missing key or value; writers
    // create the key and any missing level above it.
    BOOL ReadDword(LPCSTR lpszName, DWORD* pValue, LPCSTR lpszRelative = nullptr) const;
    BOOL WriteDword(LPCSTR lpszName, DWORD dwValue, LPCSTR lpszRelative = nullptr) const;
    // At most nSize bytes, the terminating zero included.
    BOOL ReadString(LPCSTR lpszName, LPSTR lpszBuffer, DWORD nSize, LPCSTR lpszRelative = nullptr) const;
    BOOL WriteString(LPCSTR lpszName, LPCSTR lpszText, LPCSTR lpszRelative = nullptr) const;
    // *pnSize: the buffer's size in, the value's size out.
    BOOL ReadBinary(LPCSTR lpszName, void* pBuffer, DWORD* pnSize, LPCSTR lpszRelative = nullptr) const;
    BOOL WriteBinary(LPCSTR lpszName, const void* pData, DWORD nSize, LPCSTR lpszRelative = nullptr) const;
    BOOL DeleteValue(LPCSTR lpszName, LPCSTR lpszRelative = nullptr) const;

    // The number of values or subkeys; 0 for another kind; -1 when the key cannot be
    // opened or asked.
    int Count(int nKind, LPCSTR lpszRelative = nullptr) const;
    // The name of the nIndex-th value; FALSE when nIndex is not below the value count.
    BOOL GetValueName(int nIndex, LPSTR lpszBuffer, DWORD nSize, LPCSTR lpszRelative = nullptr) const;

private:
    std::string FullPath(LPCSTR lpszRelative) const;
    HKEY Open(LPCSTR lpszRelative) const;
    HKEY OpenOrCreate(LPCSTR lpszRelative) const;
    BOOL Write(LPCSTR lpszName, DWORD dwType, const void* pData, DWORD nSize, LPCSTR lpszRelative) const;

    HKEY m_hRoot = HKEY_CURRENT_USER;
    std::string m_path;
};
