// The registry's host side: tests preload and inspect values; the card host keeps
// the registry in a file.
#pragma once

#include "platform/kernel/NtDef.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

struct RegistryValue {
    ULONG type;
    std::vector<UCHAR> data;
};

class Registry {
public:
    // Key paths are absolute, "\Registry\Machine\...", case-insensitive.
    // Setting a value creates missing keys on the way.
    static void SetValue(std::u16string_view keyPath, std::u16string_view name, ULONG type, const void* data,
                         ULONG size);
    static void SetDword(std::u16string_view keyPath, std::u16string_view name, ULONG value);
    static void SetString(std::u16string_view keyPath, std::u16string_view name, std::u16string_view value);
    static std::optional<RegistryValue> QueryValue(std::u16string_view keyPath, std::u16string_view name);
    // Only a REG_DWORD of 4 bytes.
    static std::optional<ULONG> QueryDword(std::u16string_view keyPath, std::u16string_view name);
    static bool KeyExists(std::u16string_view keyPath);
    static std::vector<std::u16string> ValueNames(std::u16string_view keyPath);
    static std::vector<std::u16string> SubkeyNames(std::u16string_view keyPath);
    static void DeleteTree(std::u16string_view keyPath);

    // Empties the registry (and detaches it from its file).
    static void Clear();

    // Loads the registry from the file (an absent file gives an empty registry) and
    // from then on writes every change to it: a new file is written next to it and
    // renamed over the old one, so a crash leaves either the old or the new state.
    // Refused, with the in-memory registry unchanged: a file that cannot be read
    // (STATUS_UNSUCCESSFUL), one that is not a registry file (STATUS_FILE_CORRUPT_ERROR),
    // or a place where the file cannot be written (STATUS_ACCESS_DENIED).
    static NTSTATUS Open(const std::string& filePath);
    // Stops writing to the file; the contents stay in memory.
    static void Close();
};

}  // namespace kernel
