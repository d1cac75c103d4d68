// The host's view of the registry.
#include "platform/kernel/host/Registry.h"

#include "platform/kernel/ZwRegistry.h"
#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/RegistryStore.h"

namespace kernel {

namespace {

using detail::RegistryKeyStats;
using detail::RegistryNodePtr;
using detail::RegistryStore;
using detail::RegistryValueRecord;

// Opens an absolute path without creating anything. Every failure, such as a malformed path, a
// missing key or a deleted key, collapses to null.
RegistryNodePtr ExistingKey(std::u16string_view keyPath)
{
    RegistryNodePtr key;
    return NT_SUCCESS(RegistryStore::Instance().Open(nullptr, keyPath, &key)) ? key : nullptr;
}

}  // namespace

// Creates every missing key along the path and then sets the value. Any failure is fatal,
// including a failed save when a file is attached.
void Registry::SetValue(std::u16string_view keyPath, std::u16string_view name, ULONG type, const void* data,
                        ULONG size)
{
    RegistryNodePtr key;
    NTSTATUS status = RegistryStore::Instance().CreatePath(keyPath, &key);
    if (NT_SUCCESS(status)) {
        status = RegistryStore::Instance().SetValue(key, name, type, data, size);
    }
    if (!NT_SUCCESS(status)) {
        detail::Fatal("Registry::SetValue(%s, %s) failed with 0x%08x", ToUtf8(keyPath).c_str(),
                      ToUtf8(name).c_str(), static_cast<unsigned>(status));
    }
}

void Registry::SetDword(std::u16string_view keyPath, std::u16string_view name, ULONG value)
{
    SetValue(keyPath, name, REG_DWORD, &value, sizeof(value));
}

// The string is stored with its terminating null and the size counts it. For example, u"ab" is 3
// char16_t units, which is 6 bytes.
void Registry::SetString(std::u16string_view keyPath, std::u16string_view name, std::u16string_view value)
{
    const std::u16string terminated(value);
    SetValue(keyPath, name, REG_SZ, terminated.c_str(),
             static_cast<ULONG>((terminated.size() + 1) * sizeof(char16_t)));
}

std::optional<RegistryValue> Registry::QueryValue(std::u16string_view keyPath, std::u16string_view name)
{
    const RegistryNodePtr key = ExistingKey(keyPath);
    RegistryValueRecord record;
    if (!key || !NT_SUCCESS(RegistryStore::Instance().GetValue(key, name, &record))) {
        return std::nullopt;
    }
    return RegistryValue{record.type, record.data};
}

// Requires type REG_DWORD and exactly sizeof(ULONG) bytes. The bytes are copied into the ULONG in
// the order they are stored.
std::optional<ULONG> Registry::QueryDword(std::u16string_view keyPath, std::u16string_view name)
{
    const auto value = QueryValue(keyPath, name);
    if (!value || value->type != REG_DWORD || value->data.size() != sizeof(ULONG)) {
        return std::nullopt;
    }
    ULONG dword = 0;
    std::copy(value->data.begin(), value->data.end(), reinterpret_cast<UCHAR*>(&dword));
    return dword;
}

bool Registry::KeyExists(std::u16string_view keyPath) { return ExistingKey(keyPath) != nullptr; }

std::vector<std::u16string> Registry::ValueNames(std::u16string_view keyPath)
{
    std::vector<std::u16string> names;
    const RegistryNodePtr key = ExistingKey(keyPath);
    RegistryValueRecord record;
    // Enumerates by index until ValueAt fails; a missing key gives an empty list. Each call locks
    // the store separately, so a concurrent change can shift the indexes between calls.
    for (ULONG i = 0; key && NT_SUCCESS(RegistryStore::Instance().ValueAt(key, i, &record)); ++i) {
        names.push_back(record.name);
    }
    return names;
}

std::vector<std::u16string> Registry::SubkeyNames(std::u16string_view keyPath)
{
    std::vector<std::u16string> names;
    const RegistryNodePtr key = ExistingKey(keyPath);
    RegistryKeyStats stats;
    for (ULONG i = 0; key && NT_SUCCESS(RegistryStore::Instance().SubkeyAt(key, i, &stats)); ++i) {
        names.push_back(stats.name);
    }
    return names;
}

// The status is discarded, so deleting a missing path does nothing and reports nothing.
void Registry::DeleteTree(std::u16string_view keyPath) { RegistryStore::Instance().DeleteTree(keyPath); }

// The store's Clear also detaches any attached file.
void Registry::Clear() { RegistryStore::Instance().Clear(); }

NTSTATUS Registry::Open(const std::string& filePath) { return RegistryStore::Instance().AttachFile(filePath); }

void Registry::Close() { RegistryStore::Instance().DetachFile(); }

}  // namespace kernel
