// Driver entry, device add and device start on the port class system, the control
// device and the dispatch routines that separate its requests from the audio
// devices' requests.
#include "driver/adapter/Driver.h"

#include "driver/adapter/AdapterTable.h"
#include "driver/control/ControlDispatcher.h"
#include "driver/topology/MiniportTopology.h"
#include "driver/wave/MiniportWave.h"
#include "driver/wave/WaveTables.h"

ADAPTER_TABLE g_Adapters;
PDEVICE_OBJECT g_ControlDevice;

namespace {

// Topology and wave subdevices.
constexpr ULONG MAX_MINIPORTS = 3;
// The control device's extension is never used.
constexpr ULONG CONTROL_DEVICE_EXTENSION_SIZE = 4;

constexpr WCHAR CONTROL_DEVICE_NAME[] = WIDE("\\Device\\KRV5Cntrl");
constexpr WCHAR CONTROL_DEVICE_LINK[] = WIDE("\\DosDevices\\KRV5Cntrl");

// The port class system's device-control routine, for every device but ours.
PDRIVER_DISPATCH g_PortClassDeviceControl;

ULONG FindWdmIndex()
{
    static constexpr UCHAR MINOR_VERSIONS[] = {0x20, 0x10, 0x05, 0x00};
    for (ULONG index = 0; index < sizeof(MINOR_VERSIONS); ++index) {
        if (IoIsWdmVersionAvailable(1, MINOR_VERSIONS[index])) {
            return index;
        }
    }
    return 0;
}

NTSTATUS CompleteRequest(PIRP irp, NTSTATUS status)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

NTSTATUS NTAPI DispatchDeviceControl(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    if (deviceObject != g_ControlDevice) {
        return g_PortClassDeviceControl(deviceObject, irp);
    }
    return DispatchControlDeviceIoControl(irp);
}

// Create, close, read, write and shutdown: the control device keeps no per-handle
// state apart from the ASIO service's owner (see DispatchCleanup), so it accepts
// them all at once.
NTSTATUS NTAPI DispatchForward(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    if (deviceObject != g_ControlDevice) {
        return PcDispatchIrp(deviceObject, irp);
    }
    return CompleteRequest(irp, STATUS_SUCCESS);
}

NTSTATUS NTAPI DispatchCleanup(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    if (deviceObject != g_ControlDevice) {
        return PcDispatchIrp(deviceObject, irp);
    }
    ControlDeviceCleanup(irp);
    return CompleteRequest(irp, STATUS_SUCCESS);
}

NTSTATUS CreateControlDevice(PDRIVER_OBJECT driverObject)
{
    UNICODE_STRING deviceName;
    RtlInitUnicodeString(&deviceName, CONTROL_DEVICE_NAME);
    NTSTATUS status = IoCreateDevice(driverObject, CONTROL_DEVICE_EXTENSION_SIZE, &deviceName,
                                     FILE_DEVICE_UNKNOWN, 0, FALSE, &g_ControlDevice);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    UNICODE_STRING linkName;
    RtlInitUnicodeString(&linkName, CONTROL_DEVICE_LINK);
    status = IoCreateUnprotectedSymbolicLink(&linkName, &deviceName);
    if (!NT_SUCCESS(status)) {
        // A driver whose entry fails must leave no device behind.
        IoDeleteDevice(g_ControlDevice);
        g_ControlDevice = nullptr;
    }
    return status;
}

NTSTATUS CheckWaveCyclicPort()
{
    PPORT port = nullptr;
    const NTSTATUS status = PcNewPort(&port, CLSID_PortWaveCyclic);
    if (NT_SUCCESS(status)) {
        port->Release();
    }
    return status;
}

NTSTATUS CreateAdapter(PDEVICE_OBJECT deviceObject, PRESOURCELIST resourceList, PUNKNOWN* unknownAdapter,
                       PADAPTERCOMMON* adapterCommon)
{
    NTSTATUS status = NewAdapterCommon(unknownAdapter, IID_IAdapterCommon, nullptr, NonPagedPool);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = (*unknownAdapter)->QueryInterface(IID_IAdapterCommon, reinterpret_cast<PVOID*>(adapterCommon));
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = (*adapterCommon)->Init(resourceList, deviceObject);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    return PcRegisterAdapterPowerManagement(*unknownAdapter, deviceObject);
}

typedef NTSTATUS (*MINIPORT_FACTORY)(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter,
                                    POOL_TYPE poolType);

// A port of portClass bound to a miniport (from the factory, or the port class
// system's own when there is none) and registered as the named subdevice. The port's
// IUnknown comes back referenced, for the physical connections between subdevices.
NTSTATUS InstallSubdevice(PDEVICE_OBJECT deviceObject, PIRP irp, PCWSTR name, REFCLSID portClass,
                          MINIPORT_FACTORY factory, PUNKNOWN unknownAdapter, PRESOURCELIST resourceList,
                          PUNKNOWN* unknownPort)
{
    *unknownPort = nullptr;
    PPORT port = nullptr;
    NTSTATUS status = PcNewPort(&port, portClass);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    PUNKNOWN miniport = nullptr;
    if (factory) {
        status = factory(&miniport, portClass, nullptr, NonPagedPool);
    } else {
        PMINIPORT builtIn = nullptr;
        status = PcNewMiniport(&builtIn, portClass);
        miniport = builtIn;
    }
    if (NT_SUCCESS(status)) {
        status = port->Init(deviceObject, irp, miniport, unknownAdapter, resourceList);
        miniport->Release();
    }
    if (NT_SUCCESS(status)) {
        // The platform declares the name non-const; it only reads it.
        status = PcRegisterSubdevice(deviceObject, const_cast<PWSTR>(name), port);
    }
    if (NT_SUCCESS(status)) {
        status = port->QueryInterface(IID_IUnknown, reinterpret_cast<PVOID*>(unknownPort));
    }
    port->Release();
    return status;
}

// Topology, then wave, then the two physical connections between them: the wave
// filter's render bridge feeds the topology's wave input, the topology's record
// output feeds the wave filter's capture bridge. A failing step ends the rest.
NTSTATUS InstallSubdevices(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN unknownAdapter,
                           PRESOURCELIST resourceList)
{
    PUNKNOWN unknownTopology = nullptr;
    PUNKNOWN unknownWave = nullptr;
    NTSTATUS status = InstallSubdevice(deviceObject, irp, WIDE("Topology"), CLSID_PortTopology, CreateMiniportTopology,
                                       unknownAdapter, resourceList, &unknownTopology);
    if (NT_SUCCESS(status)) {
        status = InstallSubdevice(deviceObject, irp, WIDE("Wave"), CLSID_PortWaveCyclic, CreateMiniportWave,
                                  unknownAdapter, resourceList, &unknownWave);
    }
    if (unknownTopology && unknownWave) {
        PcRegisterPhysicalConnection(deviceObject, unknownWave, WAVE_PIN_RENDER_BRIDGE, unknownTopology,
                                     TOPO_PIN_WAVE_OUT);
        status = PcRegisterPhysicalConnection(deviceObject, unknownTopology, TOPO_PIN_RECORD_BRIDGE, unknownWave,
                                              WAVE_PIN_CAPTURE_BRIDGE);
    }
    if (unknownWave) {
        unknownWave->Release();
    }
    if (unknownTopology) {
        unknownTopology->Release();
    }
    return status;
}

NTSTATUS NTAPI StartDevice(PDEVICE_OBJECT deviceObject, PIRP irp, PRESOURCELIST resourceList)
{
    NTSTATUS status = CheckWaveCyclicPort();
    if (!NT_SUCCESS(status)) {
        return status;
    }

    PUNKNOWN unknownAdapter = nullptr;
    PADAPTERCOMMON adapterCommon = nullptr;
    status = CreateAdapter(deviceObject, resourceList, &unknownAdapter, &adapterCommon);
    if (NT_SUCCESS(status)) {
        // A fifth card runs but is not listed.
        EnterAdapter(adapterCommon, deviceObject);

        ULONG sensauraEnable = 0;
        adapterCommon->ReadSetting(WIDE("SensauraEnable"), &sensauraEnable);
        adapterCommon->GetHardware()->sensauraEnable = sensauraEnable != 0;

        status = InstallSubdevices(deviceObject, irp, unknownAdapter, resourceList);
    }

    if (adapterCommon) {
        adapterCommon->Release();
    }
    if (unknownAdapter) {
        unknownAdapter->Release();
    }
    return status;
}

// A card whose device stops or goes away leaves the control device's table first,
// so that no request reaches an adapter whose hardware is gone.
NTSTATUS NTAPI DispatchPnp(PDEVICE_OBJECT deviceObject, PIRP irp)
{
    switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_STOP_DEVICE:
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_REMOVE_DEVICE:
        WithdrawAdapterOfDevice(deviceObject);
        break;
    }
    return PcDispatchIrp(deviceObject, irp);
}

NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT driverObject, PDEVICE_OBJECT physicalDeviceObject)
{
    return PcAddAdapterDevice(driverObject, physicalDeviceObject, StartDevice, MAX_MINIPORTS, 0);
}

} // namespace

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath)
{
    InitializeAdapterTable();
    g_Adapters.wdmIndex = FindWdmIndex();

    const NTSTATUS status = PcInitializeAdapterDriver(driverObject, registryPath, AddDevice);
    if (!NT_SUCCESS(status)) {
        return status;
    }

    g_PortClassDeviceControl = driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL];
    driverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchDeviceControl;
    driverObject->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
    driverObject->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    static constexpr UCHAR FORWARDED[] = {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_READ, IRP_MJ_WRITE, IRP_MJ_SHUTDOWN};
    for (const UCHAR major : FORWARDED) {
        driverObject->MajorFunction[major] = DispatchForward;
    }

    return CreateControlDevice(driverObject);
}
