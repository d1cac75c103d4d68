/*
 * Wraps one open registry handle in a reference-counted IRegistryKey object. Create takes
 * ownership of the handle: it closes the handle when the object cannot be allocated, and otherwise
 * the destructor closes it when the last reference goes. The query, enumerate, set and delete
 * methods forward to the matching Zw call on that handle and return its status unchanged.
 * NewSubKey opens a key relative to this one and wraps it through Create in the same way.
 */
#include "platform/portcls/src/RegistryKey.h"

namespace portcls::detail {

namespace {

constexpr ULONG kRegistryKeyTag = 'PcRk';

}  // namespace

CRegistryKey::CRegistryKey(PUNKNOWN outerUnknown, HANDLE key) : CUnknown(outerUnknown), key_(key) {}

// key_ is set once at construction, so the handle closed here is the one Create was given.
CRegistryKey::~CRegistryKey() { ZwClose(key_); }

NTSTATUS CRegistryKey::Create(HANDLE key, PUNKNOWN outerUnknown, PREGISTRYKEY* outRegistryKey)
{
    // Key objects live in paged pool.
    auto* object = new (PagedPool, kRegistryKeyTag) CRegistryKey(outerUnknown, key);
    if (!object) {
        // Closed here because no object exists to own it; a caller must not close the handle after
        // passing it to Create.
        ZwClose(key);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *outRegistryKey = object;
    // The single reference added here is the caller's.
    object->AddRef();
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    // Only IUnknown and IRegistryKey are answered; any other ID leaves *object null.
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_IRegistryKey)) {
        *object = static_cast<IRegistryKey*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::QueryKey(KEY_INFORMATION_CLASS keyInformationClass, PVOID keyInformation,
                                               ULONG length, PULONG resultLength)
{
    return ZwQueryKey(key_, keyInformationClass, keyInformation, length, resultLength);
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::EnumerateKey(ULONG index, KEY_INFORMATION_CLASS keyInformationClass,
                                                   PVOID keyInformation, ULONG length, PULONG resultLength)
{
    return ZwEnumerateKey(key_, index, keyInformationClass, keyInformation, length, resultLength);
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::QueryValueKey(PUNICODE_STRING valueName,
                                                    KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                                                    PVOID keyValueInformation, ULONG length, PULONG resultLength)
{
    return ZwQueryValueKey(key_, valueName, keyValueInformationClass, keyValueInformation, length, resultLength);
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::EnumerateValueKey(ULONG index,
                                                        KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                                                        PVOID keyValueInformation, ULONG length, PULONG resultLength)
{
    return ZwEnumerateValueKey(key_, index, keyValueInformationClass, keyValueInformation, length, resultLength);
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::SetValueKey(PUNICODE_STRING valueName, ULONG type, PVOID data, ULONG dataSize)
{
    // The title index argument is always 0.
    return ZwSetValueKey(key_, valueName, 0, type, data, dataSize);
}

STDMETHODIMP_(NTSTATUS) CRegistryKey::NewSubKey(IRegistryKey** subKey, PUNKNOWN outerUnknown,
                                                ACCESS_MASK desiredAccess, PUNICODE_STRING subKeyName,
                                                ULONG createOptions, PULONG disposition)
{
    if (!subKey || !subKeyName) {
        return STATUS_INVALID_PARAMETER;
    }
    *subKey = nullptr;
    OBJECT_ATTRIBUTES attributes;
    // The subkey name is resolved relative to this key's handle, case-insensitively, and the new
    // handle is a kernel handle.
    InitializeObjectAttributes(&attributes, subKeyName, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, key_, nullptr);
    HANDLE handle = nullptr;
    const NTSTATUS status = ZwCreateKey(&handle, desiredAccess, &attributes, 0, nullptr, createOptions, disposition);
    // When ZwCreateKey fails its status is returned with *subKey null. Otherwise Create wraps the
    // new handle and closes it if the wrapper cannot be allocated.
    return NT_SUCCESS(status) ? Create(handle, outerUnknown, subKey) : status;
}

// Deletes the key this object refers to; the handle itself is closed only when the object is
// destroyed.
STDMETHODIMP_(NTSTATUS) CRegistryKey::DeleteKey() { return ZwDeleteKey(key_); }

}  // namespace portcls::detail
