// The adapter driver's entry points into the port class system and the dispatch
// of plug-and-play and power requests to the adapter.
#include "platform/portcls/PortCls.h"

#include "platform/portcls/src/DeviceContext.h"
#include "platform/portcls/src/KsDispatch.h"

namespace {

using portcls::detail::DeviceContext;

// Stores the status in the IRP, completes it with no priority boost and returns that same status,
// so every dispatch path can end with return Complete(...).
NTSTATUS Complete(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// A second start while started is refused. Otherwise the translated and raw resources of the
// request are wrapped in a resource list and passed to the adapter's start callback, and this
// function then drops its own reference, so the callback must AddRef the list to keep it.
NTSTATUS StartDevice(DeviceContext& context, PIRP irp)
{
    if (context.Started()) {
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
    const auto& resources = IoGetCurrentIrpStackLocation(irp)->Parameters.StartDevice;
    PRESOURCELIST resourceList = nullptr;
    NTSTATUS status = PcNewResourceList(&resourceList, nullptr, NonPagedPool, resources.AllocatedResourcesTranslated,
                                        resources.AllocatedResources);
    if (NT_SUCCESS(status)) {
        status = context.StartCallback()(context.Device(), irp, resourceList);
        resourceList->Release();
    }
    // The flag follows the final status, so a failed resource list or a failed callback both leave
    // the device stopped and a later start is allowed.
    context.SetStarted(NT_SUCCESS(status));
    return Complete(irp, status);
}

// Stop and surprise removal share this path: interfaces are disabled and every subdevice,
// connection and power-management registration is dropped, so the next start begins from an empty
// context.
NTSTATUS StopDevice(DeviceContext& context, PIRP irp)
{
    context.ReleaseRegistrations();
    context.SetStarted(false);
    return Complete(irp, STATUS_SUCCESS);
}

// Device and lower device are read before the context is deleted because both are needed
// afterwards. Leaving the map before the delete keeps PcDispatchIrp from finding a freed context.
NTSTATUS RemoveDevice(DeviceContext* context, PIRP irp)
{
    context->ReleaseRegistrations();
    const PDEVICE_OBJECT device = context->Device();
    const PDEVICE_OBJECT lower = context->LowerDevice();
    DeviceContext::Remove(context);
    delete context;
    // The IRP is completed before the device is detached and deleted.
    Complete(irp, STATUS_SUCCESS);
    IoDetachDevice(lower);
    IoDeleteDevice(device);
    return STATUS_SUCCESS;
}

// With a power-management object registered, the adapter fills in the capabilities and its status
// becomes the IRP's; without one the request succeeds untouched. The reference taken here is
// released before completing.
NTSTATUS QueryCapabilities(DeviceContext& context, PIRP irp)
{
    NTSTATUS status = STATUS_SUCCESS;
    if (PADAPTERPOWERMANAGEMENT power = context.ReferencePowerManagement()) {
        status = power->QueryDeviceCapabilities(
            IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceCapabilities.Capabilities);
        power->Release();
    }
    return Complete(irp, status);
}

NTSTATUS DispatchPnp(DeviceContext* context, PIRP irp)
{
    switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE:
        return StartDevice(*context, irp);
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
        return StopDevice(*context, irp);
    case IRP_MN_REMOVE_DEVICE:
        return RemoveDevice(context, irp);
    case IRP_MN_QUERY_CAPABILITIES:
        return QueryCapabilities(*context, irp);
    // Stop and remove queries are never vetoed, nor are their cancellations.
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
        return Complete(irp, STATUS_SUCCESS);
    default:
        // Left as the sender set it: not handled here.
        return Complete(irp, irp->IoStatus.Status);
    }
}

// A query asks the adapter through QueryPowerChangeState and succeeds when there is none. A set
// acts only when the device state changes, and always completes with STATUS_SUCCESS.
NTSTATUS DevicePower(DeviceContext& context, PIRP irp)
{
    const IO_STACK_LOCATION& stack = *IoGetCurrentIrpStackLocation(irp);
    const POWER_STATE state = stack.Parameters.Power.State;
    PADAPTERPOWERMANAGEMENT power = context.ReferencePowerManagement();
    NTSTATUS status = STATUS_SUCCESS;
    if (stack.MinorFunction == IRP_MN_QUERY_POWER) {
        status = power ? power->QueryPowerChangeState(state) : STATUS_SUCCESS;
    } else if (state.DeviceState != context.PowerState()) {
        // Miniports hear of a power-down while the adapter still runs, and of a
        // power-up once it runs again.
        const bool toD0 = state.DeviceState == PowerDeviceD0;
        // Example: D0 to D3 tells the miniports first, then the adapter; D3 to D0 tells the
        // adapter first, then the miniports.
        if (!toD0) {
            context.NotifyPorts(state);
        }
        if (power) {
            power->PowerChangeState(state);
        }
        if (toD0) {
            context.NotifyPorts(state);
        }
        // Recorded last, so a repeated set to the same state does nothing.
        context.SetPowerState(state.DeviceState);
    }
    if (power) {
        power->Release();
    }
    return Complete(irp, status);
}

NTSTATUS DispatchPower(DeviceContext& context, PIRP irp)
{
    const IO_STACK_LOCATION& stack = *IoGetCurrentIrpStackLocation(irp);
    const bool queryOrSet = stack.MinorFunction == IRP_MN_QUERY_POWER || stack.MinorFunction == IRP_MN_SET_POWER;
    // Power minors other than query and set are completed with the status the sender left.
    if (!queryOrSet) {
        return Complete(irp, irp->IoStatus.Status);
    }
    // System states reach the adapter as the device states the power manager
    // derives from them, in requests of their own.
    if (stack.Parameters.Power.Type == SystemPowerState) {
        return Complete(irp, STATUS_SUCCESS);
    }
    return DevicePower(context, irp);
}

}  // namespace

// Nine major functions are routed to PcDispatchIrp and the adapter's AddDevice routine is
// installed; the registry path is not used. Read, write, flush and system control fall to
// PcDispatchIrp's default branch and fail with STATUS_INVALID_DEVICE_REQUEST.
NTSTATUS PcInitializeAdapterDriver(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPathName,
                                   PDRIVER_ADD_DEVICE addDevice)
{
    UNREFERENCED_PARAMETER(registryPathName);
    if (!driverObject || !addDevice) {
        return STATUS_INVALID_PARAMETER;
    }
    for (const UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL, IRP_MJ_READ, IRP_MJ_WRITE,
                              IRP_MJ_FLUSH_BUFFERS, IRP_MJ_PNP, IRP_MJ_POWER, IRP_MJ_SYSTEM_CONTROL}) {
        driverObject->MajorFunction[major] = PcDispatchIrp;
    }
    driverObject->DriverExtension->AddDevice = addDevice;
    return STATUS_SUCCESS;
}

NTSTATUS PcAddAdapterDevice(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT physicalDeviceObject,
                            PCPFNSTARTDEVICE startDevice, ULONG maxObjects, ULONG deviceExtensionSize)
{
    if (!driverObject || !physicalDeviceObject || !startDevice) {
        return STATUS_INVALID_PARAMETER;
    }
    // Zero means the minimum size; any nonzero size below PORT_CLASS_DEVICE_EXTENSION_SIZE is
    // rejected.
    if (deviceExtensionSize != 0 && deviceExtensionSize < PORT_CLASS_DEVICE_EXTENSION_SIZE) {
        return STATUS_INVALID_PARAMETER;
    }
    const ULONG extensionSize = deviceExtensionSize ? deviceExtensionSize : PORT_CLASS_DEVICE_EXTENSION_SIZE;
    PDEVICE_OBJECT device = nullptr;
    NTSTATUS status = IoCreateDevice(driverObject, extensionSize, nullptr, FILE_DEVICE_KS, FILE_DEVICE_SECURE_OPEN,
                                     FALSE, &device);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    const PDEVICE_OBJECT lower = IoAttachDeviceToDeviceStack(device, physicalDeviceObject);
    // The new device object is deleted when it cannot be attached, so a failed add leaves nothing
    // behind.
    if (!lower) {
        IoDeleteDevice(device);
        return STATUS_UNSUCCESSFUL;
    }
    // maxObjects caps how many subdevices the context accepts. The context belongs to the map
    // until RemoveDevice deletes it.
    auto* context = new DeviceContext(device, physicalDeviceObject, lower, startDevice, maxObjects);
    DeviceContext::Add(context);
    // The port class part of the extension starts with its context, as on the platform.
    *static_cast<DeviceContext**>(device->DeviceExtension) = context;
    device->Flags |= DO_POWER_PAGABLE;
    // Cleared only after the context is in the map and in the extension, so requests sent once
    // initialization ends find it.
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

// The context is looked up by device object; a device not added through PcAddAdapterDevice, or
// already removed, gets STATUS_INVALID_DEVICE_REQUEST. Only create needs the context; close and
// device control are dispatched from the IRP alone.
NTSTATUS PcDispatchIrp(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    if (!context) {
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
    switch (IoGetCurrentIrpStackLocation(irp)->MajorFunction) {
    case IRP_MJ_PNP:
        return DispatchPnp(context, irp);
    case IRP_MJ_POWER:
        return DispatchPower(*context, irp);
    case IRP_MJ_CREATE:
        return portcls::detail::DispatchKsCreate(*context, irp);
    case IRP_MJ_CLOSE:
        return portcls::detail::DispatchKsClose(irp);
    case IRP_MJ_DEVICE_CONTROL:
        return portcls::detail::DispatchKsDeviceControl(irp);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST);
    }
}
