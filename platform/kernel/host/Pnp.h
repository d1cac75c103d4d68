// The plug-and-play and power managers, played for tests and the card host: load
// a driver, give it a physical device, start it with hardware resources, change
// its power state, stop and remove it.
#pragma once

#include "platform/kernel/Io.h"

#include <string>
#include <vector>

namespace kernel {

struct PortResource {
    ULONG_PTR start;
    ULONG length;
};

struct InterruptResource {
    ULONG vector;
    ULONG level;
    KAFFINITY affinity = 1;
};

// Raw and translated resources are the same on this platform.
struct HardwareResources {
    std::vector<PortResource> ports;
    std::vector<InterruptResource> interrupts;
};

struct PhysicalDeviceInfo {
    std::u16string description = u"PCI device";
    // Instance path under the Enum key, also the device object's name suffix.
    std::u16string instanceId = u"PCI\\VEN_1412&DEV_1724\\0";
    std::u16string hardwareId = u"PCI\\VEN_1412&DEV_1724";
    // The driver (software) key is Control\Class\{media class}\NNNN.
    ULONG driverKeyIndex = 0;
    ULONG busNumber = 0;
    ULONG address = 0;
};

// Registry paths the driver's keys live at.
std::u16string ServiceKeyPath(std::u16string_view serviceName);
std::u16string DriverKeyPath(PDEVICE_OBJECT physicalDevice);
std::u16string DeviceKeyPath(PDEVICE_OBJECT physicalDevice);

// The version IoIsWdmVersionAvailable reports (1.0x20 until changed).
void SetWdmVersion(UCHAR major, UCHAR minor);

// Creates the driver object, calls entry(driver, service key path). On failure the
// driver object is deleted and null is returned with *status set.
PDRIVER_OBJECT LoadDriver(PDRIVER_INITIALIZE entry, std::u16string_view serviceName, NTSTATUS* status);
// Calls DriverUnload (if any) and deletes the driver object. The driver must have
// deleted its devices, and every file opened on them must be closed.
void UnloadDriver(PDRIVER_OBJECT driver);

// A physical device object of the bus (it has no function driver yet).
PDEVICE_OBJECT CreatePhysicalDevice(const PhysicalDeviceInfo& info);
// Deletes a physical device object; devices attached above must be gone.
void DeletePhysicalDevice(PDEVICE_OBJECT physicalDevice);

// Calls the driver's AddDevice for the physical device.
NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice);
// The top of the device stack of the physical device (its function device once added).
PDEVICE_OBJECT TopOfStack(PDEVICE_OBJECT physicalDevice);

// IRP_MJ_PNP requests to the top of the physical device's stack.
NTSTATUS StartDevice(PDEVICE_OBJECT physicalDevice, const HardwareResources& resources);
NTSTATUS StopDevice(PDEVICE_OBJECT physicalDevice);
NTSTATUS RemoveDevice(PDEVICE_OBJECT physicalDevice);
NTSTATUS QueryCapabilities(PDEVICE_OBJECT physicalDevice, DEVICE_CAPABILITIES* capabilities);

// IRP_MJ_POWER: IRP_MN_QUERY_POWER, then (if that succeeded) IRP_MN_SET_POWER for
// the device power state. Returns the failing query's status or the set's.
NTSTATUS SetDevicePowerState(PDEVICE_OBJECT physicalDevice, DEVICE_POWER_STATE state);

}  // namespace kernel
