// The plug-and-play and power managers as played for tests and the card host, the
// bus driver that owns physical device objects, and the calls that reach a
// physical device's registry keys and properties.
#include "platform/kernel/host/Pnp.h"

#include "platform/kernel/ZwRegistry.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/DeviceObjects.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/ObjectNamespace.h"
#include "platform/kernel/src/RegistryHandles.h"
#include "platform/kernel/src/RegistryStore.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace kernel {

namespace {

using detail::Fatal;

constexpr CSHORT kIoTypeDriver = 4;
constexpr std::u16string_view kMachineSystem = u"\\Registry\\Machine\\System\\CurrentControlSet";
constexpr std::u16string_view kMediaClass = u"{4d36e96c-e325-11ce-bfc1-08002be10318}";

// Packs a version with the major in the high byte and the minor in the low byte, the form
// SetWdmVersion writes and IoIsWdmVersionAvailable compares.
std::atomic<unsigned> g_wdmVersion{(1u << 8) | 0x20u};

// Owns a driver object, its extension and the strings its UNICODE_STRING fields point into. It is
// held by unique_ptr, so those pointers stay valid while it is registered.
struct LoadedDriver {
    DRIVER_OBJECT object{};
    DRIVER_EXTENSION extension{};
    std::u16string name;
    std::u16string serviceName;
    std::u16string serviceKey;
    UNICODE_STRING registryPath{};
};

class Drivers {
public:
    static Drivers& Instance()
    {
        // Allocated once and never freed, so the set of drivers outlives static destruction.
        static Drivers* const instance = new Drivers();
        return *instance;
    }

    PDRIVER_OBJECT Create(std::u16string_view serviceName)
    {
        auto driver = std::make_unique<LoadedDriver>();
        driver->name = u"\\Driver\\" + std::u16string(serviceName);
        driver->serviceName = std::u16string(serviceName);
        driver->serviceKey = ServiceKeyPath(serviceName);
        driver->object.Type = kIoTypeDriver;
        driver->object.Size = sizeof(DRIVER_OBJECT);
        driver->object.DriverExtension = &driver->extension;
        driver->extension.DriverObject = &driver->object;
        Assign(driver->object.DriverName, driver->name);
        Assign(driver->extension.ServiceKeyName, driver->serviceName);
        Assign(driver->registryPath, driver->serviceKey);
        // Every major function starts as InvalidDeviceRequest, so a driver need set only the ones
        // it handles.
        for (PDRIVER_DISPATCH& routine : driver->object.MajorFunction) {
            routine = detail::InvalidDeviceRequest;
        }
        PDRIVER_OBJECT object = &driver->object;
        // Only the map insertion needs the lock, because the object is fully filled in before any
        // other caller can see it.
        std::lock_guard lock(mutex_);
        drivers_.emplace(object, std::move(driver));
        return object;
    }

    LoadedDriver& Get(PDRIVER_OBJECT object)
    {
        std::lock_guard lock(mutex_);
        const auto it = drivers_.find(object);
        if (it == drivers_.end()) {
            // An unknown pointer goes to Fatal instead of yielding a reference.
            Fatal("%p is not a loaded driver", static_cast<void*>(object));
        }
        return *it->second;
    }

    void Remove(PDRIVER_OBJECT object)
    {
        std::lock_guard lock(mutex_);
        drivers_.erase(object);
    }

private:
    // Length counts bytes without a terminating null, and MaximumLength equals it, so the string
    // has no spare room. Example: "pci" gives Length 6.
    static void Assign(UNICODE_STRING& target, std::u16string& text)
    {
        target.Buffer = text.data();
        target.Length = static_cast<USHORT>(text.size() * sizeof(WCHAR));
        target.MaximumLength = target.Length;
    }
    // Deleted so that a temporary string, whose buffer would vanish, can never be bound.
    static void Assign(UNICODE_STRING& target, std::u16string&& text) = delete;

    std::mutex mutex_;
    std::map<PDRIVER_OBJECT, std::unique_ptr<LoadedDriver>> drivers_;
};

// ---- The bus driver of physical device objects ------------------------------------------
void FillBusCapabilities(PDEVICE_OBJECT physicalDevice, DEVICE_CAPABILITIES& capabilities)
{
    const PhysicalDeviceInfo& info = physicalDevice->DeviceObjectExtension->Physical;
    // The whole structure is zeroed first. The address then comes from the device's info, the
    // working state maps to D0, and every state from PowerSystemSleeping1 up to PowerSystemMaximum
    // maps to D3.
    std::memset(&capabilities, 0, sizeof(capabilities));
    capabilities.Size = sizeof(capabilities);
    capabilities.Version = 1;
    capabilities.Address = info.address;
    capabilities.UINumber = 0xFFFFFFFF;
    capabilities.DeviceState[PowerSystemUnspecified] = PowerDeviceUnspecified;
    capabilities.DeviceState[PowerSystemWorking] = PowerDeviceD0;
    for (int state = PowerSystemSleeping1; state < PowerSystemMaximum; ++state) {
        capabilities.DeviceState[state] = PowerDeviceD3;
    }
}

NTSTATUS CompleteWith(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    // The status is stored in the IRP before completion and is also returned to the dispatcher's
    // caller.
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS BusPnp(PDEVICE_OBJECT device, PIRP irp)
{
    UNREFERENCED_PARAMETER(device);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_REMOVE_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        // Every state change listed here succeeds, with nothing to do at the bus.
        return CompleteWith(irp, STATUS_SUCCESS);
    case IRP_MN_QUERY_CAPABILITIES:
        // The capabilities were filled in by the sender, as a bus would have.
        return CompleteWith(irp, STATUS_SUCCESS);
    default:
        // Any other minor function is completed with whatever status the IRP already carries.
        return CompleteWith(irp, irp->IoStatus.Status);
    }
}

NTSTATUS BusPower(PDEVICE_OBJECT device, PIRP irp)
{
    UNREFERENCED_PARAMETER(device);
    return CompleteWith(irp, STATUS_SUCCESS);
}

PDRIVER_OBJECT BusDriver()
{
    // The lambda runs once, on first use; the language guarantees that only one thread performs
    // this initialization.
    static PDRIVER_OBJECT const bus = [] {
        PDRIVER_OBJECT driver = Drivers::Instance().Create(u"pci");
        driver->MajorFunction[IRP_MJ_PNP] = BusPnp;
        driver->MajorFunction[IRP_MJ_POWER] = BusPower;
        return driver;
    }();
    return bus;
}

const PhysicalDeviceInfo& PhysicalInfo(PDEVICE_OBJECT device, const char* caller)
{
    // The null check comes first so that the extension is read only through a real device object.
    if (!device || !device->DeviceObjectExtension->IsPhysical) {
        Fatal("%s: %p is not a physical device object", caller, static_cast<void*>(device));
    }
    return device->DeviceObjectExtension->Physical;
}

// ---- Resource lists -------------------------------------------------------------------------
class ResourceListBuffer {
public:
    explicit ResourceListBuffer(const HardwareResources& resources)
    {
        // CM_RESOURCE_LIST already holds one partial descriptor, so only count - 1 more are added,
        // and none for a count of 0 or 1. Example: two ports and one interrupt give count 3 and
        // room for two extra descriptors.
        const size_t count = resources.ports.size() + resources.interrupts.size();
        const size_t bytes = sizeof(CM_RESOURCE_LIST) + (count > 1 ? count - 1 : 0) * sizeof(CM_PARTIAL_RESOURCE_DESCRIPTOR);
        // The size is rounded up to whole max_align_t units for alignment and the memory is
        // value-initialized, so every field not set below starts at zero.
        storage_.reset(new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]());
        auto* list = List();
        list->Count = 1;
        list->List[0].InterfaceType = PCIBus;
        list->List[0].PartialResourceList.Version = 1;
        list->List[0].PartialResourceList.Revision = 1;
        list->List[0].PartialResourceList.Count = static_cast<ULONG>(count);
        PCM_PARTIAL_RESOURCE_DESCRIPTOR descriptor = list->List[0].PartialResourceList.PartialDescriptors;
        // Ports fill the descriptors first and interrupts follow them, each in the order given,
        // which matches the count set above.
        for (const PortResource& port : resources.ports) {
            descriptor->Type = CmResourceTypePort;
            descriptor->ShareDisposition = CmResourceShareDeviceExclusive;
            descriptor->Flags = CM_RESOURCE_PORT_IO;
            descriptor->u.Port.Start.QuadPart = static_cast<LONGLONG>(port.start);
            descriptor->u.Port.Length = port.length;
            ++descriptor;
        }
        for (const InterruptResource& interrupt : resources.interrupts) {
            descriptor->Type = CmResourceTypeInterrupt;
            descriptor->ShareDisposition = CmResourceShareShared;
            descriptor->Flags = CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE;
            descriptor->u.Interrupt.Level = interrupt.level;
            descriptor->u.Interrupt.Vector = interrupt.vector;
            descriptor->u.Interrupt.Affinity = interrupt.affinity;
            ++descriptor;
        }
    }

    PCM_RESOURCE_LIST List() { return reinterpret_cast<PCM_RESOURCE_LIST>(storage_.get()); }

private:
    std::unique_ptr<std::max_align_t[]> storage_;
};

NTSTATUS SendPnp(PDEVICE_OBJECT physicalDevice, UCHAR minor,
                 const std::function<void(IO_STACK_LOCATION&)>& setup = nullptr)
{
    // The result is unused; the call is made only for its check on the device.
    PhysicalInfo(physicalDevice, "plug and play request");
    return SendDeviceRequest(detail::AttachedDeviceOf(physicalDevice), IRP_MJ_PNP, minor, setup).status;
}

NTSTATUS SendPower(PDEVICE_OBJECT physicalDevice, UCHAR minor, DEVICE_POWER_STATE state)
{
    PhysicalInfo(physicalDevice, "power request");
    const auto setup = [state](IO_STACK_LOCATION& stack) {
        stack.Parameters.Power.Type = DevicePowerState;
        stack.Parameters.Power.State.DeviceState = state;
        // D0 is sent with PowerActionNone; every other state is sent as a sleep.
        stack.Parameters.Power.ShutdownType = state == PowerDeviceD0 ? PowerActionNone : PowerActionSleep;
    };
    return SendDeviceRequest(detail::AttachedDeviceOf(physicalDevice), IRP_MJ_POWER, minor, setup).status;
}

void DeleteDevicesOf(PDRIVER_OBJECT driver)
{
    // The loop ends only once driver->DeviceObject is null, so each IoDeleteDevice call has to
    // take the device off that list.
    while (PDEVICE_OBJECT device = driver->DeviceObject) {
        // A device still attached above or below goes to Fatal rather than being deleted out from
        // under its stack.
        if (device->AttachedDevice || device->DeviceObjectExtension->AttachedTo) {
            Fatal("driver unloaded with device %p still in a device stack", static_cast<void*>(device));
        }
        const std::u16string& name = device->DeviceObjectExtension->Name;
        if (!name.empty()) {
            // Links naming the device are removed first, so no link is left pointing at a deleted
            // device.
            for (const std::u16string& link : detail::ObjectNamespace::Instance().LinksTo(name)) {
                detail::ObjectNamespace::Instance().RemoveLink(link);
            }
        }
        IoDeleteDevice(device);
    }
}

std::u16string Number4(ULONG value)
{
    char digits[16];
    // Pads to at least four digits with zeros: 7 gives "0007" and 12345 gives "12345".
    std::snprintf(digits, sizeof(digits), "%04u", static_cast<unsigned>(value));
    return ToU16(digits);
}

std::u16string DriverKeyName(const PhysicalDeviceInfo& info)
{
    return std::u16string(kMediaClass) + u"\\" + Number4(info.driverKeyIndex);
}

NTSTATUS CopyProperty(const void* data, ULONG bytes, ULONG bufferLength, PVOID buffer, PULONG resultLength)
{
    *resultLength = bytes;
    if (bufferLength < bytes) {
        return STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, data, bytes);
    return STATUS_SUCCESS;
}

NTSTATUS CopyStringProperty(std::u16string text, ULONG bufferLength, PVOID buffer, PULONG resultLength)
{
    // The byte count includes the terminating null, so "abc" gives 4 characters, 8 bytes. The text
    // is taken by value, so a temporary argument lives through the copy.
    return CopyProperty(text.c_str(), static_cast<ULONG>((text.size() + 1) * sizeof(WCHAR)), bufferLength, buffer,
                        resultLength);
}

}  // namespace

std::u16string ServiceKeyPath(std::u16string_view serviceName)
{
    // Example: service "foo" gives the CurrentControlSet path followed by "\Services\foo".
    return std::u16string(kMachineSystem) + u"\\Services\\" + std::u16string(serviceName);
}

std::u16string DriverKeyPath(PDEVICE_OBJECT physicalDevice)
{
    // The driver key is the class key followed by the device's four-digit driver key index, as
    // DriverKeyName builds it.
    return std::u16string(kMachineSystem) + u"\\Control\\Class\\" +
           DriverKeyName(PhysicalInfo(physicalDevice, "DriverKeyPath"));
}

std::u16string DeviceKeyPath(PDEVICE_OBJECT physicalDevice)
{
    // The device's instance id sits between the Enum key and "\Device Parameters".
    return std::u16string(kMachineSystem) + u"\\Enum\\" + PhysicalInfo(physicalDevice, "DeviceKeyPath").instanceId +
           u"\\Device Parameters";
}

// Example: major 1, minor 0x10 gives 0x110.
void SetWdmVersion(UCHAR major, UCHAR minor) { g_wdmVersion = (static_cast<unsigned>(major) << 8) | minor; }

PDRIVER_OBJECT LoadDriver(PDRIVER_INITIALIZE entry, std::u16string_view serviceName, NTSTATUS* status)
{
    PDRIVER_OBJECT driver = Drivers::Instance().Create(serviceName);
    LoadedDriver& loaded = Drivers::Instance().Get(driver);
    detail::RegistryNodePtr serviceKey;
    // The service key is created before the entry routine runs, so the registry path handed to
    // that routine names a key in the store.
    detail::RegistryStore::Instance().CreatePath(loaded.serviceKey, &serviceKey);
    driver->DriverInit = entry;
    *status = entry(driver, &loaded.registryPath);
    // On failure, the devices the entry routine made are deleted and the driver is forgotten. The
    // caller then gets null, with the entry routine's status in *status.
    if (!NT_SUCCESS(*status)) {
        DeleteDevicesOf(driver);
        Drivers::Instance().Remove(driver);
        return nullptr;
    }
    // Devices made by the entry routine are ready once it returns, as on the platform.
    for (PDEVICE_OBJECT device = driver->DeviceObject; device; device = device->NextDevice) {
        // Only devices on the driver's list when the entry routine returns are cleared; devices
        // created later are not touched here.
        device->Flags &= ~DO_DEVICE_INITIALIZING;
    }
    return driver;
}

void UnloadDriver(PDRIVER_OBJECT driver)
{
    // Called only for its check that the driver is loaded; the returned reference is discarded.
    Drivers::Instance().Get(driver);
    if (driver->DriverUnload) {
        driver->DriverUnload(driver);
    }
    // What the driver left behind goes with it, as when the system unloads an image.
    DeleteDevicesOf(driver);
    // The platform would keep the image for their cleanup and close; here the host
    // must close them first.
    if (detail::HasDeletedDevicesInUse(driver)) {
        Fatal("UnloadDriver(%p): files are still open on the driver's devices", static_cast<void*>(driver));
    }
    // The driver object and its strings are freed last, after the unload routine and every check
    // have run.
    Drivers::Instance().Remove(driver);
}

PDEVICE_OBJECT CreatePhysicalDevice(const PhysicalDeviceInfo& info)
{
    // One counter, starting at 1, numbers all physical devices, so the first is named
    // "\Device\NTPNP_PCI0001".
    static std::atomic<unsigned> nextNumber{1};
    PDEVICE_OBJECT device = detail::NewDeviceObject(BusDriver(), 0, FILE_DEVICE_UNKNOWN, 0);
    device->DeviceObjectExtension->IsPhysical = true;
    device->DeviceObjectExtension->Physical = info;
    device->DeviceObjectExtension->Name = u"\\Device\\NTPNP_PCI" + Number4(nextNumber++);
    // Registered by name so that ResolveDevice can find it.
    detail::ObjectNamespace::Instance().InsertDevice(device->DeviceObjectExtension->Name, device);
    // Cleared here because no entry routine returns for the bus's devices, unlike in LoadDriver.
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return device;
}

void DeletePhysicalDevice(PDEVICE_OBJECT physicalDevice)
{
    PhysicalInfo(physicalDevice, "DeletePhysicalDevice");
    // A function device still attached goes to Fatal; it has to be removed before the physical
    // device is deleted.
    if (physicalDevice->AttachedDevice) {
        Fatal("DeletePhysicalDevice(%p): a function device is still attached", static_cast<void*>(physicalDevice));
    }
    IoDeleteDevice(physicalDevice);
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice)
{
    PhysicalInfo(physicalDevice, "AddDevice");
    Drivers::Instance().Get(driver);
    // A driver without an AddDevice routine gets STATUS_INVALID_DEVICE_REQUEST instead of a call.
    if (!driver->DriverExtension->AddDevice) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    return driver->DriverExtension->AddDevice(driver, physicalDevice);
}

PDEVICE_OBJECT TopOfStack(PDEVICE_OBJECT physicalDevice) { return detail::AttachedDeviceOf(physicalDevice); }

NTSTATUS StartDevice(PDEVICE_OBJECT physicalDevice, const HardwareResources& resources)
{
    // The raw and translated lists are separate buffers with the same content, and both live until
    // SendPnp returns.
    ResourceListBuffer raw(resources);
    ResourceListBuffer translated(resources);
    return SendPnp(physicalDevice, IRP_MN_START_DEVICE, [&](IO_STACK_LOCATION& stack) {
        stack.Parameters.StartDevice.AllocatedResources = raw.List();
        stack.Parameters.StartDevice.AllocatedResourcesTranslated = translated.List();
    });
}

NTSTATUS StopDevice(PDEVICE_OBJECT physicalDevice)
{
    const NTSTATUS status = SendPnp(physicalDevice, IRP_MN_QUERY_STOP_DEVICE);
    // The stop is sent only after the query succeeds; if the query is refused, its status is
    // returned and nothing else is sent.
    return NT_SUCCESS(status) ? SendPnp(physicalDevice, IRP_MN_STOP_DEVICE) : status;
}

NTSTATUS RemoveDevice(PDEVICE_OBJECT physicalDevice)
{
    const NTSTATUS status = SendPnp(physicalDevice, IRP_MN_QUERY_REMOVE_DEVICE);
    // Uses the same pattern as StopDevice: the query goes first, and the remove is sent only on
    // success.
    return NT_SUCCESS(status) ? SendPnp(physicalDevice, IRP_MN_REMOVE_DEVICE) : status;
}

NTSTATUS QueryCapabilities(PDEVICE_OBJECT physicalDevice, DEVICE_CAPABILITIES* capabilities)
{
    PhysicalInfo(physicalDevice, "QueryCapabilities");
    // The bus defaults are filled in before the send, so the drivers in the stack see them and may
    // change them in place.
    FillBusCapabilities(physicalDevice, *capabilities);
    return SendPnp(physicalDevice, IRP_MN_QUERY_CAPABILITIES, [capabilities](IO_STACK_LOCATION& stack) {
        stack.Parameters.DeviceCapabilities.Capabilities = capabilities;
    });
}

NTSTATUS SetDevicePowerState(PDEVICE_OBJECT physicalDevice, DEVICE_POWER_STATE state)
{
    const NTSTATUS status = SendPower(physicalDevice, IRP_MN_QUERY_POWER, state);
    // Power changes follow the same query-then-set order, and a failed query's status is returned
    // as is.
    return NT_SUCCESS(status) ? SendPower(physicalDevice, IRP_MN_SET_POWER, state) : status;
}

}  // namespace kernel

BOOLEAN IoIsWdmVersionAvailable(UCHAR majorVersion, UCHAR minorVersion)
{
    // The major sits above the minor, so any higher major counts as newer whatever the minor. For
    // example, 1.0xFF packs to 0x1FF, which is below 2.0 at 0x200.
    const unsigned wanted = (static_cast<unsigned>(majorVersion) << 8) | minorVersion;
    return wanted <= kernel::g_wdmVersion.load() ? TRUE : FALSE;
}

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT deviceObject, ULONG devInstKeyType, ACCESS_MASK desiredAccess,
                                 PHANDLE devInstRegKey)
{
    // A device that is not physical, or a null handle pointer, gives STATUS_INVALID_DEVICE_REQUEST
    // before any path is built.
    if (!deviceObject || !deviceObject->DeviceObjectExtension->IsPhysical || !devInstRegKey) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    std::u16string path;
    if (devInstKeyType == PLUGPLAY_REGKEY_DRIVER) {
        path = kernel::DriverKeyPath(deviceObject);
    } else if (devInstKeyType == PLUGPLAY_REGKEY_DEVICE) {
        path = kernel::DeviceKeyPath(deviceObject);
    } else {
        return STATUS_INVALID_PARAMETER;
    }
    kernel::detail::RegistryNodePtr key;
    // The key is created along its path rather than only opened, and the handle is written only
    // when that succeeds.
    const NTSTATUS status = kernel::detail::RegistryStore::Instance().CreatePath(path, &key);
    if (NT_SUCCESS(status)) {
        *devInstRegKey = kernel::detail::InsertKeyHandle(key, desiredAccess);
    }
    return status;
}

NTSTATUS IoGetDeviceProperty(PDEVICE_OBJECT deviceObject, DEVICE_REGISTRY_PROPERTY deviceProperty,
                             ULONG bufferLength, PVOID propertyBuffer, PULONG resultLength)
{
    // A null resultLength is refused here, because every property reports its size through it.
    if (!deviceObject || !deviceObject->DeviceObjectExtension->IsPhysical || !resultLength) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    const kernel::PhysicalDeviceInfo& info = deviceObject->DeviceObjectExtension->Physical;
    switch (deviceProperty) {
    case DevicePropertyDeviceDescription:
        return kernel::CopyStringProperty(info.description, bufferLength, propertyBuffer, resultLength);
    case DevicePropertyHardwareID:
        // A list of strings, ended by an empty one.
        return kernel::CopyStringProperty(info.hardwareId + u'\0', bufferLength, propertyBuffer, resultLength);
    case DevicePropertyDriverKeyName:
        return kernel::CopyStringProperty(kernel::DriverKeyName(info), bufferLength, propertyBuffer, resultLength);
    case DevicePropertyPhysicalDeviceObjectName:
        return kernel::CopyStringProperty(deviceObject->DeviceObjectExtension->Name, bufferLength, propertyBuffer,
                                          resultLength);
    case DevicePropertyBusNumber:
        return kernel::CopyProperty(&info.busNumber, sizeof(ULONG), bufferLength, propertyBuffer, resultLength);
    case DevicePropertyAddress:
        return kernel::CopyProperty(&info.address, sizeof(ULONG), bufferLength, propertyBuffer, resultLength);
    }
    // Properties not handled above give STATUS_INVALID_PARAMETER_2.
    return STATUS_INVALID_PARAMETER_2;
}
