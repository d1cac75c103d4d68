// Kernel bookkeeping behind every device object.
#pragma once

#include "platform/kernel/Io.h"
#include "platform/kernel/host/Pnp.h"

#include <cstddef>
#include <memory>
#include <string>

struct _DEVOBJ_EXTENSION {
    PDEVICE_OBJECT DeviceObject = nullptr;
    std::u16string Name;                  // empty for an unnamed device
    PDEVICE_OBJECT AttachedTo = nullptr;  // the device below this one in its stack
    std::unique_ptr<std::max_align_t[]> ExtensionStorage;
    // IoDeleteDevice was called; the memory goes with the last open file.
    bool DeletePending = false;
    // Physical device objects only.
    bool IsPhysical = false;
    kernel::PhysicalDeviceInfo Physical;
};

namespace kernel::detail {

// The highest device attached above device (device itself when none is).
PDEVICE_OBJECT AttachedDeviceOf(PDEVICE_OBJECT device);
// The bottom of the stack device belongs to.
PDEVICE_OBJECT BottomOfStack(PDEVICE_OBJECT device);
// Creates a device object without a name check (the kernel's own devices).
PDEVICE_OBJECT NewDeviceObject(PDRIVER_OBJECT driver, ULONG extensionSize, DEVICE_TYPE type,
                               ULONG characteristics);
// An open file keeps its device object (memory and extension) alive after
// IoDeleteDevice, as on the platform. Reference fails for a device already deleted.
bool ReferenceDevice(PDEVICE_OBJECT device);
void DereferenceDevice(PDEVICE_OBJECT device);
// Whether a deleted device of the driver still waits for its files to close.
bool HasDeletedDevicesInUse(PDRIVER_OBJECT driver);
// The dispatch routine every major function starts with.
NTSTATUS InvalidDeviceRequest(PDEVICE_OBJECT device, PIRP irp);

}  // namespace kernel::detail
