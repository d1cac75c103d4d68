// What an adapter registers with the port class system, and its registry keys and
// device properties.
#include "platform/portcls/PortCls.h"

#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"
#include "platform/portcls/src/DeviceContext.h"
#include "platform/portcls/src/RegistryKey.h"

#include <string>

using portcls::detail::DeviceContext;

// Each registration looks up the device's context first. An unknown device, a missing or empty
// name, or a null unknown gives an invalid-parameter status.
NTSTATUS PcRegisterSubdevice(PDEVICE_OBJECT deviceObject, PCWSTR name, PUNKNOWN unknown)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    if (!context || !name || !*name || !unknown) {
        return STATUS_INVALID_PARAMETER;
    }
    return context->AddSubdevice(name, unknown);
}

// Both endpoints must be given. The pin numbers are passed on as they are.
NTSTATUS PcRegisterPhysicalConnection(PDEVICE_OBJECT deviceObject, PUNKNOWN fromUnknown, ULONG fromUnknownPin,
                                      PUNKNOWN toUnknown, ULONG toUnknownPin)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    if (!context || !fromUnknown || !toUnknown) {
        return STATUS_INVALID_PARAMETER;
    }
    return context->AddConnection(fromUnknown, fromUnknownPin, toUnknown, toUnknownPin);
}

// Nothing is registered unless the query for IAdapterPowerManagement succeeds. The query's status
// is returned either way, and on success the obtained interface reference is handed to the
// context.
NTSTATUS PcRegisterAdapterPowerManagement(PUNKNOWN unknown, PVOID deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    if (!context || !unknown) {
        return STATUS_INVALID_PARAMETER;
    }
    PVOID powerManagement = nullptr;
    const NTSTATUS status = unknown->QueryInterface(IID_IAdapterPowerManagement, &powerManagement);
    if (NT_SUCCESS(status)) {
        context->SetPowerManagement(static_cast<PADAPTERPOWERMANAGEMENT>(powerManagement));
    }
    return status;
}

namespace {

// Opens the Plug and Play device or driver key of the physical device, not the one passed in. The
// disposition comes from whether the key's path existed beforehand, since the open call has no
// disposition output.
NTSTATUS OpenDeviceKey(DeviceContext& context, ULONG registryKeyType, ACCESS_MASK desiredAccess, HANDLE* key,
                       PULONG disposition)
{
    const bool driverKey = registryKeyType == DriverRegistryKey;
    const PDEVICE_OBJECT physical = context.PhysicalDevice();
    const std::u16string path = driverKey ? kernel::DriverKeyPath(physical) : kernel::DeviceKeyPath(physical);
    // Checked before the open, so the answer reflects the key's state beforehand.
    const bool existed = kernel::Registry::KeyExists(path);
    const NTSTATUS status = IoOpenDeviceRegistryKey(
        physical, driverKey ? PLUGPLAY_REGKEY_DRIVER : PLUGPLAY_REGKEY_DEVICE, desiredAccess, key);
    if (NT_SUCCESS(status) && disposition) {
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    return status;
}

}  // namespace

// General keys need objectAttributes, while device and driver keys need a device with a known
// context. Any other type or missing input gives an invalid-parameter status. On success the
// handle is handed to a CRegistryKey, which owns it from then on.
NTSTATUS PcNewRegistryKey(PREGISTRYKEY* outRegistryKey, PUNKNOWN outerUnknown, ULONG registryKeyType,
                          ACCESS_MASK desiredAccess, PVOID deviceObject, PVOID subDevice,
                          POBJECT_ATTRIBUTES objectAttributes, ULONG createOptions, PULONG disposition)
{
    UNREFERENCED_PARAMETER(subDevice);
    if (!outRegistryKey) {
        return STATUS_INVALID_PARAMETER;
    }
    *outRegistryKey = nullptr;
    HANDLE key = nullptr;
    // This default status is what every path that opens nothing returns.
    NTSTATUS status = STATUS_INVALID_PARAMETER;
    if (registryKeyType == GeneralRegistryKey) {
        if (objectAttributes) {
            status = ZwCreateKey(&key, desiredAccess, objectAttributes, 0, nullptr, createOptions, disposition);
        }
    } else if (registryKeyType == DeviceRegistryKey || registryKeyType == DriverRegistryKey) {
        if (DeviceContext* context = DeviceContext::Find(deviceObject)) {
            status = OpenDeviceKey(*context, registryKeyType, desiredAccess, &key, disposition);
        }
    }
    if (!NT_SUCCESS(status)) {
        return status;
    }
    return portcls::detail::CRegistryKey::Create(key, outerUnknown, outRegistryKey);
}

// Properties are read from the physical device recorded in the context, not from the object passed
// in.
NTSTATUS PcGetDeviceProperty(PVOID deviceObject, DEVICE_REGISTRY_PROPERTY deviceProperty, ULONG bufferLength,
                             PVOID propertyBuffer, PULONG resultLength)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    if (!context) {
        return STATUS_INVALID_PARAMETER;
    }
    return IoGetDeviceProperty(context->PhysicalDevice(), deviceProperty, bufferLength, propertyBuffer,
                               resultLength);
}
