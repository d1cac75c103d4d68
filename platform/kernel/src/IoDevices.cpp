// Device objects, their names, links and stacks.
#include "platform/kernel/Io.h"

#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/DeviceInterfaces.h"
#include "platform/kernel/src/DeviceObjects.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"
#include "platform/kernel/src/ObjectNamespace.h"

#include <mutex>
#include <unordered_set>

namespace {

using kernel::detail::Fatal;
using kernel::detail::ObjectNamespace;

// The Type code stored in each device this file creates.
constexpr CSHORT kIoTypeDevice = 3;

// Guards the drivers' device lists, the stacks' attachment fields and the
// devices' reference counts.
std::mutex& DeviceListMutex()
{
    // The mutex is allocated on the heap and never freed, so it stays usable during static
    // destruction.
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}

// Deleted devices that open files still refer to; with DeviceListMutex held.
std::unordered_set<PDEVICE_OBJECT>& DeletedDevicesInUse()
{
    static auto* const devices = new std::unordered_set<PDEVICE_OBJECT>();
    return *devices;
}

// The bookkeeping goes first, taking its extension storage with it, and then the device. Callers
// reach this only when no reference remains.
void FreeDeviceObject(PDEVICE_OBJECT device)
{
    delete device->DeviceObjectExtension;
    delete device;
}

// New devices are pushed at the head of the driver's list, so DriverObject->DeviceObject lists
// them newest first.
void LinkIntoDriver(PDEVICE_OBJECT device)
{
    std::lock_guard lock(DeviceListMutex());
    device->NextDevice = device->DriverObject->DeviceObject;
    device->DriverObject->DeviceObject = device;
}

void UnlinkFromDriver(PDEVICE_OBJECT device)
{
    std::lock_guard lock(DeviceListMutex());
    // Walking through the link pointer lets the head and an inner element be unlinked by the same
    // code.
    for (PDEVICE_OBJECT* link = &device->DriverObject->DeviceObject; *link; link = &(*link)->NextDevice) {
        if (*link == device) {
            *link = device->NextDevice;
            return;
        }
    }
    // Reached only when the device was not found in its own driver's list.
    Fatal("IoDeleteDevice(%p): not a device of its driver", static_cast<void*>(device));
}

NTSTATUS CreateLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName)
{
    if (!symbolicLinkName || !deviceName) {
        return STATUS_INVALID_PARAMETER;
    }
    // The namespace's status is returned unchanged.
    return ObjectNamespace::Instance().InsertLink(kernel::View(*symbolicLinkName), kernel::View(*deviceName));
}

}  // namespace

namespace kernel::detail {

// Default dispatch routine. It completes the IRP with STATUS_INVALID_DEVICE_REQUEST and zero
// Information, and returns the same status. This meets the sender's rule that a non-pending result
// must already be completed.
NTSTATUS InvalidDeviceRequest(PDEVICE_OBJECT device, PIRP irp)
{
    UNREFERENCED_PARAMETER(device);
    irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return STATUS_INVALID_DEVICE_REQUEST;
}

// Builds the device and its bookkeeping and links the device into the driver; naming is left to
// the caller. The device keeps DO_DEVICE_INITIALIZING, which makes OpenDevice refuse it. StackSize
// 1 fits a device attached to nothing.
PDEVICE_OBJECT NewDeviceObject(PDRIVER_OBJECT driver, ULONG extensionSize, DEVICE_TYPE type, ULONG characteristics)
{
    auto* device = new DEVICE_OBJECT{};
    auto* bookkeeping = new _DEVOBJ_EXTENSION();
    bookkeeping->DeviceObject = device;
    if (extensionSize > 0) {
        // Rounds up to whole max_align_t slots, which are zeroed. With 16-byte slots, 20 bytes
        // become (20+15)/16 = 2 slots of 32 bytes. A size of 0 leaves DeviceExtension null.
        const size_t slots = (extensionSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        bookkeeping->ExtensionStorage.reset(new std::max_align_t[slots]());
        device->DeviceExtension = bookkeeping->ExtensionStorage.get();
    }
    device->Type = kIoTypeDevice;
    device->Size = sizeof(DEVICE_OBJECT);
    device->DriverObject = driver;
    device->Flags = DO_DEVICE_INITIALIZING;
    device->Characteristics = characteristics;
    device->DeviceType = type;
    device->StackSize = 1;
    device->DeviceObjectExtension = bookkeeping;
    LinkIntoDriver(device);
    return device;
}

// Fails once deletion is pending. Each success must be matched by one DereferenceDevice.
bool ReferenceDevice(PDEVICE_OBJECT device)
{
    std::lock_guard lock(DeviceListMutex());
    if (device->DeviceObjectExtension->DeletePending) {
        return false;
    }
    ++device->ReferenceCount;
    return true;
}

void DereferenceDevice(PDEVICE_OBJECT device)
{
    {
        std::lock_guard lock(DeviceListMutex());
        // Frees only at the last reference of a deleted device. For example, a device deleted with
        // two files open: the first close leaves the count at 1, and the second reaches 0 and
        // frees it.
        if (--device->ReferenceCount > 0 || !device->DeviceObjectExtension->DeletePending) {
            return;
        }
        DeletedDevicesInUse().erase(device);
    }
    FreeDeviceObject(device);
}

// True while a deleted device of this driver is still held by open files.
bool HasDeletedDevicesInUse(PDRIVER_OBJECT driver)
{
    std::lock_guard lock(DeviceListMutex());
    for (PDEVICE_OBJECT device : DeletedDevicesInUse()) {
        if (device->DriverObject == driver) {
            return true;
        }
    }
    return false;
}

// Follows AttachedDevice to the top of the stack, under the same lock that attach and detach take.
PDEVICE_OBJECT AttachedDeviceOf(PDEVICE_OBJECT device)
{
    std::lock_guard lock(DeviceListMutex());
    while (device->AttachedDevice) {
        device = device->AttachedDevice;
    }
    return device;
}

// Follows AttachedTo down to the device that is attached to nothing.
PDEVICE_OBJECT BottomOfStack(PDEVICE_OBJECT device)
{
    std::lock_guard lock(DeviceListMutex());
    while (device->DeviceObjectExtension->AttachedTo) {
        device = device->DeviceObjectExtension->AttachedTo;
    }
    return device;
}

}  // namespace kernel::detail

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG deviceExtensionSize, PUNICODE_STRING deviceName,
                        DEVICE_TYPE deviceType, ULONG deviceCharacteristics, BOOLEAN exclusive,
                        PDEVICE_OBJECT* deviceObject)
{
    kernel::detail::RequireIrqlAtMost(PASSIVE_LEVEL, "IoCreateDevice");
    if (!driverObject || !deviceObject) {
        return STATUS_INVALID_PARAMETER;
    }
    *deviceObject = nullptr;
    // The name is copied before the device exists. A null or empty name gives an unnamed device.
    const std::u16string name = deviceName ? std::u16string(kernel::View(*deviceName)) : std::u16string();
    PDEVICE_OBJECT device =
        kernel::detail::NewDeviceObject(driverObject, deviceExtensionSize, deviceType, deviceCharacteristics);
    if (exclusive) {
        device->Flags |= DO_EXCLUSIVE;
    }
    // Name is set only after the insert succeeds. That way the IoDeleteDevice on failure unlinks
    // the device without removing a name it never owned.
    if (!name.empty()) {
        const NTSTATUS status = ObjectNamespace::Instance().InsertDevice(name, device);
        if (!NT_SUCCESS(status)) {
            IoDeleteDevice(device);
            return status;
        }
        device->DeviceObjectExtension->Name = name;
    }
    *deviceObject = device;
    return STATUS_SUCCESS;
}

// The device leaves every lookup at once; its memory and extension stay until the
// last file opened on it is closed, since the driver still serves that file's
// cleanup and close.
VOID IoDeleteDevice(PDEVICE_OBJECT deviceObject)
{
    // The order of steps: sanity checks, then leaving the interfaces, the namespace and the driver
    // list, and only then marking the delete as pending.
    _DEVOBJ_EXTENSION* bookkeeping = deviceObject->DeviceObjectExtension;
    if (bookkeeping->DeletePending) {
        Fatal("IoDeleteDevice(%p): the device was deleted already", static_cast<void*>(deviceObject));
    }
    // Both sides of the stack links must already be cleared.
    if (bookkeeping->AttachedTo || deviceObject->AttachedDevice) {
        Fatal("IoDeleteDevice(%p): the device is still attached in a stack", static_cast<void*>(deviceObject));
    }
    if (bookkeeping->IsPhysical) {
        kernel::detail::DeviceInterfaces::Instance().Forget(deviceObject);
    }
    if (!bookkeeping->Name.empty()) {
        ObjectNamespace::Instance().RemoveDevice(bookkeeping->Name);
    }
    UnlinkFromDriver(deviceObject);
    {
        std::lock_guard lock(DeviceListMutex());
        // The flag is set under the lock ReferenceDevice takes, so no new file can reference the
        // device after this. While references remain, the device waits in DeletedDevicesInUse for
        // the last DereferenceDevice.
        bookkeeping->DeletePending = true;
        if (deviceObject->ReferenceCount > 0) {
            DeletedDevicesInUse().insert(deviceObject);
            return;
        }
    }
    FreeDeviceObject(deviceObject);
}

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName)
{
    return CreateLink(symbolicLinkName, deviceName);
}

NTSTATUS IoCreateUnprotectedSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName)
{
    // Link protection is a matter of security descriptors, which this system has none of.
    return CreateLink(symbolicLinkName, deviceName);
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING symbolicLinkName)
{
    if (!symbolicLinkName) {
        return STATUS_INVALID_PARAMETER;
    }
    return ObjectNamespace::Instance().RemoveLink(kernel::View(*symbolicLinkName));
}

// Attaches above the current top of the target's stack, which may lie above targetDevice, and
// returns that top. The source's StackSize is one more than the top's: a top of 2 gives 3. Null
// arguments give null.
PDEVICE_OBJECT IoAttachDeviceToDeviceStack(PDEVICE_OBJECT sourceDevice, PDEVICE_OBJECT targetDevice)
{
    if (!sourceDevice || !targetDevice) {
        return nullptr;
    }
    std::lock_guard lock(DeviceListMutex());
    PDEVICE_OBJECT top = targetDevice;
    while (top->AttachedDevice) {
        top = top->AttachedDevice;
    }
    top->AttachedDevice = sourceDevice;
    sourceDevice->DeviceObjectExtension->AttachedTo = top;
    sourceDevice->StackSize = static_cast<CCHAR>(top->StackSize + 1);
    return top;
}

// Detaches only the device directly above targetDevice, clearing the link on both sides. The
// process ends when nothing is attached.
VOID IoDetachDevice(PDEVICE_OBJECT targetDevice)
{
    std::lock_guard lock(DeviceListMutex());
    PDEVICE_OBJECT attached = targetDevice->AttachedDevice;
    if (!attached) {
        Fatal("IoDetachDevice(%p): nothing is attached to it", static_cast<void*>(targetDevice));
    }
    attached->DeviceObjectExtension->AttachedTo = nullptr;
    targetDevice->AttachedDevice = nullptr;
}
