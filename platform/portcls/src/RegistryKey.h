// CRegistryKey: IRegistryKey over a kernel key handle, closed with the last reference.
#pragma once

#include "platform/portcls/PortCls.h"

namespace portcls::detail {

// Implements IRegistryKey on top of CUnknown, so the outer unknown given to the constructor or to
// Create can take part in its reference counting; DECLARE_STD_UNKNOWN declares the IUnknown
// methods that route through CUnknown.
class CRegistryKey final : public IRegistryKey, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // Takes over the handle.
    CRegistryKey(PUNKNOWN outerUnknown, HANDLE key);
    // Declared override because CUnknown's destructor is virtual, so releasing through any base
    // pointer runs this destructor.
    ~CRegistryKey() override;

    // Wraps an open key handle; on failure the handle is closed.
    static NTSTATUS Create(HANDLE key, PUNKNOWN outerUnknown, PREGISTRYKEY* outRegistryKey);

    // The query and enumerate methods take the same parameter lists as the kernel's ZwQueryKey,
    // ZwEnumerateKey, ZwQueryValueKey and ZwEnumerateValueKey, minus the key handle.
    STDMETHODIMP_(NTSTATUS) QueryKey(KEY_INFORMATION_CLASS keyInformationClass, PVOID keyInformation, ULONG length,
                                     PULONG resultLength) override;
    STDMETHODIMP_(NTSTATUS) EnumerateKey(ULONG index, KEY_INFORMATION_CLASS keyInformationClass,
                                         PVOID keyInformation, ULONG length, PULONG resultLength) override;
    STDMETHODIMP_(NTSTATUS) QueryValueKey(PUNICODE_STRING valueName,
                                          KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                                          PVOID keyValueInformation, ULONG length, PULONG resultLength) override;
    STDMETHODIMP_(NTSTATUS) EnumerateValueKey(ULONG index, KEY_VALUE_INFORMATION_CLASS keyValueInformationClass,
                                              PVOID keyValueInformation, ULONG length, PULONG resultLength) override;
    STDMETHODIMP_(NTSTATUS) SetValueKey(PUNICODE_STRING valueName, ULONG type, PVOID data, ULONG dataSize) override;
    // Takes an outer unknown, as Create does, so the subkey object it returns can be aggregated as
    // well.
    STDMETHODIMP_(NTSTATUS) NewSubKey(IRegistryKey** subKey, PUNKNOWN outerUnknown, ACCESS_MASK desiredAccess,
                                      PUNICODE_STRING subKeyName, ULONG createOptions, PULONG disposition) override;
    // Takes no name: it acts on the key this object wraps.
    STDMETHODIMP_(NTSTATUS) DeleteKey() override;

private:
    // The kernel key handle this object owns once constructed.
    HANDLE key_;
};

}  // namespace portcls::detail
