// The Zw registry calls over the registry store.
#include "platform/kernel/ZwRegistry.h"

#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/Irql.h"
#include "platform/kernel/src/RegistryHandles.h"
#include "platform/kernel/src/RegistryStore.h"

#include <cstring>
#include <vector>

namespace kernel::detail {

// Generic and maximum-allowed bits are removed and replaced by key rights, while specific bits are
// kept. GENERIC_READ|DELETE becomes DELETE|KEY_READ, and maximum-allowed is granted as
// KEY_ALL_ACCESS, the same as GENERIC_ALL.
ACCESS_MASK MapKeyAccess(ACCESS_MASK desiredAccess)
{
    constexpr ACCESS_MASK kMaximumAllowed = 0x02000000;
    ACCESS_MASK access = desiredAccess & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | kMaximumAllowed);
    if (desiredAccess & GENERIC_READ) {
        access |= KEY_READ;
    }
    if (desiredAccess & GENERIC_WRITE) {
        access |= KEY_WRITE;
    }
    if (desiredAccess & (GENERIC_ALL | kMaximumAllowed)) {
        access |= KEY_ALL_ACCESS;
    }
    return access;
}

HANDLE InsertKeyHandle(RegistryNodePtr node, ACCESS_MASK desiredAccess)
{
    // The handle keeps the node alive and records the mapped access that KeyFor later checks.
    return HandleTable::Instance().Insert(std::make_shared<KeyHandle>(std::move(node), MapKeyAccess(desiredAccess)));
}

}  // namespace kernel::detail

namespace {

using kernel::detail::KeyHandle;
using kernel::detail::RegistryKeyStats;
using kernel::detail::RegistryNodePtr;
using kernel::detail::RegistryStore;
using kernel::detail::RegistryValueRecord;
using Bytes = std::vector<UCHAR>;

// Gives the byte length the records expect, not the character count.
ULONG NameBytes(const std::u16string& name) { return static_cast<ULONG>(name.size() * sizeof(char16_t)); }

// Empty names and data may have no storage at all.
void CopyBytes(void* destination, const void* source, size_t bytes)
{
    if (bytes > 0) {
        std::memcpy(destination, source, bytes);
    }
}

// Hands a fully built record out under the platform's rules for short buffers.
NTSTATUS CopyRecord(const Bytes& record, size_t fixedSize, PVOID buffer, ULONG length, PULONG resultLength)
{
    // The full size is reported on every path, so a caller can probe with a short or zero length
    // and retry with the right buffer. A length below the fixed part fails before the buffer is
    // examined, even when the buffer is null.
    if (resultLength) {
        *resultLength = static_cast<ULONG>(record.size());
    }
    if (length < fixedSize) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    if (!buffer) {
        return STATUS_INVALID_PARAMETER;
    }
    // A buffer that holds the fixed part but not the whole record gets only the header, whose
    // length fields still tell the caller how much is needed.
    if (length < record.size()) {
        std::memcpy(buffer, record.data(), fixedSize);
        return STATUS_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, record.data(), record.size());
    return STATUS_SUCCESS;
}

template <class Header>
Bytes Record(const Header& header, size_t fixedSize, size_t totalSize)
{
    // Zero-filled, so alignment padding and any field the header leaves out read as zero. Only the
    // fixed part of the header is copied, not its trailing array element.
    Bytes record(totalSize, 0);
    std::memcpy(record.data(), &header, fixedSize);
    return record;
}

NTSTATUS KeyInformation(const RegistryKeyStats& stats, KEY_INFORMATION_CLASS informationClass, PVOID buffer,
                        ULONG length, PULONG resultLength)
{
    if (informationClass == KeyBasicInformation) {
        // The name follows the fixed part directly, with no terminator.
        constexpr size_t fixed = offsetof(KEY_BASIC_INFORMATION, Name);
        KEY_BASIC_INFORMATION header{};
        header.LastWriteTime.QuadPart = stats.lastWriteTime;
        header.NameLength = NameBytes(stats.name);
        Bytes record = Record(header, fixed, fixed + header.NameLength);
        CopyBytes(record.data() + fixed, stats.name.data(), header.NameLength);
        return CopyRecord(record, fixed, buffer, length, resultLength);
    }
    if (informationClass == KeyFullInformation) {
        constexpr size_t fixed = offsetof(KEY_FULL_INFORMATION, Class);
        KEY_FULL_INFORMATION header{};
        header.LastWriteTime.QuadPart = stats.lastWriteTime;
        // The store keeps no key class, so the record is only the fixed part. The class offset
        // points just past it, and the zeroed header gives a class length of 0.
        header.ClassOffset = fixed;
        header.SubKeys = stats.subkeys;
        header.MaxNameLen = stats.maxSubkeyNameBytes;
        header.Values = stats.values;
        header.MaxValueNameLen = stats.maxValueNameBytes;
        header.MaxValueDataLen = stats.maxValueDataBytes;
        return CopyRecord(Record(header, fixed, fixed), fixed, buffer, length, resultLength);
    }
    // Other classes are rejected without setting resultLength.
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS ValueInformation(const RegistryValueRecord& value, KEY_VALUE_INFORMATION_CLASS informationClass,
                          PVOID buffer, ULONG length, PULONG resultLength)
{
    const ULONG nameBytes = NameBytes(value.name);
    const ULONG dataBytes = static_cast<ULONG>(value.data.size());
    if (informationClass == KeyValueBasicInformation) {
        constexpr size_t fixed = offsetof(KEY_VALUE_BASIC_INFORMATION, Name);
        const KEY_VALUE_BASIC_INFORMATION header{0, value.type, nameBytes, {0}};
        Bytes record = Record(header, fixed, fixed + nameBytes);
        CopyBytes(record.data() + fixed, value.name.data(), nameBytes);
        return CopyRecord(record, fixed, buffer, length, resultLength);
    }
    if (informationClass == KeyValueFullInformation) {
        constexpr size_t fixed = offsetof(KEY_VALUE_FULL_INFORMATION, Name);
        // The data starts at the next multiple of 8 after the name. For example, a fixed part of
        // 20 bytes plus an 8-byte name gives 28, which rounds up to 32 and leaves 4 zero bytes
        // between name and data.
        const ULONG dataOffset = static_cast<ULONG>((fixed + nameBytes + 7) & ~size_t{7});
        const KEY_VALUE_FULL_INFORMATION header{0, value.type, dataOffset, dataBytes, nameBytes, {0}};
        Bytes record = Record(header, fixed, dataOffset + dataBytes);
        CopyBytes(record.data() + fixed, value.name.data(), nameBytes);
        CopyBytes(record.data() + dataOffset, value.data.data(), dataBytes);
        return CopyRecord(record, fixed, buffer, length, resultLength);
    }
    if (informationClass == KeyValuePartialInformation) {
        constexpr size_t fixed = offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data);
        // Carries only the type and the data, no name.
        const KEY_VALUE_PARTIAL_INFORMATION header{0, value.type, dataBytes, {0}};
        Bytes record = Record(header, fixed, fixed + dataBytes);
        CopyBytes(record.data() + fixed, value.data.data(), dataBytes);
        return CopyRecord(record, fixed, buffer, length, resultLength);
    }
    return STATUS_INVALID_PARAMETER;
}

// The key behind a handle, if it grants access.
NTSTATUS KeyFor(HANDLE handle, ACCESS_MASK access, RegistryNodePtr* node)
{
    // Any handle that does not resolve to a KeyHandle gives STATUS_INVALID_HANDLE.
    const auto key = kernel::detail::HandleTable::Instance().LookupAs<KeyHandle>(handle);
    if (!key) {
        return STATUS_INVALID_HANDLE;
    }
    // Checks the access mapped by InsertKeyHandle against the right each call needs.
    if (!key->Allows(access)) {
        return STATUS_ACCESS_DENIED;
    }
    *node = key->Node();
    return STATUS_SUCCESS;
}

// A null name pointer is treated as an empty name.
std::u16string_view NameOf(PUNICODE_STRING name) { return name ? kernel::View(*name) : std::u16string_view(); }

// The key a relative path starts from (null for an absolute path).
NTSTATUS BaseOf(POBJECT_ATTRIBUTES attributes, RegistryNodePtr* base)
{
    // The base is cleared first so an absolute path reaches the store with a null base. A bad root
    // handle fails the call before any path is walked, and no specific right is requested of it.
    base->reset();
    if (!attributes->RootDirectory) {
        return STATUS_SUCCESS;
    }
    return KeyFor(attributes->RootDirectory, 0, base);
}

}  // namespace

// Opens an existing key only; the path is resolved against the root handle when one is given.
NTSTATUS ZwOpenKey(PHANDLE keyHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes)
{
    kernel::detail::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwOpenKey");
    if (!keyHandle || !objectAttributes) {
        return STATUS_INVALID_PARAMETER;
    }
    RegistryNodePtr base;
    RegistryNodePtr node;
    NTSTATUS status = BaseOf(objectAttributes, &base);
    if (NT_SUCCESS(status)) {
        status = RegistryStore::Instance().Open(base, NameOf(objectAttributes->ObjectName), &node);
    }
    // *keyHandle is written only on success; a failure leaves it untouched.
    if (NT_SUCCESS(status)) {
        *keyHandle = kernel::detail::InsertKeyHandle(node, desiredAccess);
    }
    return status;
}

NTSTATUS ZwCreateKey(PHANDLE keyHandle, ACCESS_MASK desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                     ULONG titleIndex, PUNICODE_STRING keyClass, ULONG createOptions, PULONG disposition)
{
    // The title index and class are ignored; the store keeps neither.
    UNREFERENCED_PARAMETER(titleIndex);
    UNREFERENCED_PARAMETER(keyClass);
    kernel::detail::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwCreateKey");
    if (!keyHandle || !objectAttributes) {
        return STATUS_INVALID_PARAMETER;
    }
    RegistryNodePtr base;
    RegistryNodePtr node;
    bool created = false;
    NTSTATUS status = BaseOf(objectAttributes, &base);
    if (NT_SUCCESS(status)) {
        // REG_OPTION_VOLATILE is the only create option read here.
        const bool isVolatile = (createOptions & REG_OPTION_VOLATILE) != 0;
        status = RegistryStore::Instance().Create(base, NameOf(objectAttributes->ObjectName), isVolatile, &node,
                                                  &created);
    }
    if (NT_SUCCESS(status)) {
        *keyHandle = kernel::detail::InsertKeyHandle(node, desiredAccess);
        // created comes from the store and tells whether the last path element was new.
        if (disposition) {
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        }
    }
    return status;
}

NTSTATUS ZwDeleteKey(HANDLE keyHandle)
{
    RegistryNodePtr node;
    // Needs the DELETE right on the handle; the handle itself is not closed here.
    const NTSTATUS status = KeyFor(keyHandle, DELETE, &node);
    return NT_SUCCESS(status) ? RegistryStore::Instance().DeleteKey(node) : status;
}

NTSTATUS ZwQueryKey(HANDLE keyHandle, KEY_INFORMATION_CLASS keyInformationClass, PVOID keyInformation, ULONG length,
                    PULONG resultLength)
{
    RegistryNodePtr node;
    RegistryKeyStats stats;
    // Key information also requires KEY_QUERY_VALUE. The stats are a copy, so the record is
    // formatted from a snapshot of the key.
    NTSTATUS status = KeyFor(keyHandle, KEY_QUERY_VALUE, &node);
    if (NT_SUCCESS(status)) {
        status = RegistryStore::Instance().Stats(node, &stats);
    }
    // KeyInformation then lays out the record and applies the short-buffer rules.
    return NT_SUCCESS(status) ? KeyInformation(stats, keyInformationClass, keyInformation, length, resultLength)
                              : status;
}

NTSTATUS ZwEnumerateKey(HANDLE keyHandle, ULONG index, KEY_INFORMATION_CLASS keyInformationClass,
                        PVOID keyInformation, ULONG length, PULONG resultLength)
{
    RegistryNodePtr node;
    RegistryKeyStats stats;
    NTSTATUS status = KeyFor(keyHandle, KEY_ENUMERATE_SUB_KEYS, &node);
    if (NT_SUCCESS(status)) {
        // The index selects a subkey; the status for an index past the end comes from the store.
        status = RegistryStore::Instance().SubkeyAt(node, index, &stats);
    }
    return NT_SUCCESS(status) ? KeyInformation(stats, keyInformationClass, keyInformation, length, resultLength)
                              : status;
}

NTSTATUS ZwQueryValueKey(HANDLE keyHandle, PUNICODE_STRING valueName,
                         KEY_VALUE_INFORMATION_CLASS keyValueInformationClass, PVOID keyValueInformation,
                         ULONG length, PULONG resultLength)
{
    RegistryNodePtr node;
    RegistryValueRecord value;
    // Lookup fills one value record, so all three information classes are formatted from the same
    // data.
    NTSTATUS status = KeyFor(keyHandle, KEY_QUERY_VALUE, &node);
    if (NT_SUCCESS(status)) {
        status = RegistryStore::Instance().GetValue(node, NameOf(valueName), &value);
    }
    return NT_SUCCESS(status)
               ? ValueInformation(value, keyValueInformationClass, keyValueInformation, length, resultLength)
               : status;
}

NTSTATUS ZwEnumerateValueKey(HANDLE keyHandle, ULONG index, KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                             PVOID keyValueInformation, ULONG length, PULONG resultLength)
{
    RegistryNodePtr node;
    RegistryValueRecord value;
    NTSTATUS status = KeyFor(keyHandle, KEY_QUERY_VALUE, &node);
    if (NT_SUCCESS(status)) {
        // Enumerating values needs KEY_QUERY_VALUE, not a separate enumerate right.
        status = RegistryStore::Instance().ValueAt(node, index, &value);
    }
    return NT_SUCCESS(status)
               ? ValueInformation(value, keyValueInformationClass, keyValueInformation, length, resultLength)
               : status;
}

NTSTATUS ZwSetValueKey(HANDLE keyHandle, PUNICODE_STRING valueName, ULONG titleIndex, ULONG type, PVOID data,
                       ULONG dataSize)
{
    UNREFERENCED_PARAMETER(titleIndex);
    kernel::detail::RequireIrqlAtMost(PASSIVE_LEVEL, "ZwSetValueKey");
    // Null data is allowed only with a zero size, which stores an empty value.
    if (dataSize > 0 && !data) {
        return STATUS_INVALID_PARAMETER;
    }
    RegistryNodePtr node;
    // Setting a value needs KEY_SET_VALUE on the handle.
    const NTSTATUS status = KeyFor(keyHandle, KEY_SET_VALUE, &node);
    return NT_SUCCESS(status) ? RegistryStore::Instance().SetValue(node, NameOf(valueName), type, data, dataSize)
                              : status;
}

NTSTATUS ZwDeleteValueKey(HANDLE keyHandle, PUNICODE_STRING valueName)
{
    RegistryNodePtr node;
    // Deleting a value needs KEY_SET_VALUE, while deleting the key itself needs DELETE.
    const NTSTATUS status = KeyFor(keyHandle, KEY_SET_VALUE, &node);
    return NT_SUCCESS(status) ? RegistryStore::Instance().DeleteValue(node, NameOf(valueName)) : status;
}
