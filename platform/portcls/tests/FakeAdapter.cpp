/*
 * Implements the fake adapter driver. The entry routine hands AddDevice to the port class library,
 * and AddDevice creates the adapter device. The start callback records the resources it was given,
 * registers a power-management object, then installs a topology port and a wave port, each bound
 * to its test miniport and joined by two physical connections. Every observable step is written to
 * one shared Behaviour that the tests reset and read; its startResult lets a test make the next
 * start fail after the resources are recorded.
 */
#include "FakeAdapter.h"

#include "TestTopology.h"
#include "TestWave.h"

namespace fake {

namespace {

// Power management that logs each query and change into State().power and refuses one configurable
// state.
class CPowerAdapter final : public IAdapterPowerManagement, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CPowerAdapter);
    IMP_IAdapterPowerManagement;
};

STDMETHODIMP_(NTSTATUS) CPowerAdapter::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = QICASTUNKNOWN(PADAPTERPOWERMANAGEMENT);
    } else if (IsEqualGUID(interfaceId, IID_IAdapterPowerManagement)) {
        *object = QICAST(PADAPTERPOWERMANAGEMENT);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    // A reference is added only for an interface that matched.
    AddRef();
    return STATUS_SUCCESS;
}

STDMETHODIMP_(void) CPowerAdapter::PowerChangeState(POWER_STATE newState)
{
    State().power.changes.push_back(newState.DeviceState);
    State().power.order.push_back({PowerEvent::Adapter, newState.DeviceState});
}

STDMETHODIMP_(NTSTATUS) CPowerAdapter::QueryPowerChangeState(POWER_STATE newStateQuery)
{
    State().power.queries.push_back(newStateQuery.DeviceState);
    // With refused left at PowerDeviceUnspecified, no ordinary device state is refused.
    return newStateQuery.DeviceState == State().power.refused ? STATUS_NOT_IMPLEMENTED : STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CPowerAdapter::QueryDeviceCapabilities(PDEVICE_CAPABILITIES powerDeviceCaps)
{
    // Only DeviceD2 is set; the other capability fields stay as the caller filled them.
    powerDeviceCaps->DeviceD2 = 1;
    return STATUS_SUCCESS;
}

NTSTATUS NewPowerAdapter(PUNKNOWN* unknown)
{
    STD_CREATE_BODY_(CPowerAdapter, unknown, nullptr, NonPagedPool, PADAPTERPOWERMANAGEMENT);
}

void RecordResources(PRESOURCELIST resources)
{
    StartRecord& record = State().start;
    ++record.calls;
    record.ports = resources->NumberOfPorts();
    record.interrupts = resources->NumberOfInterrupts();
    // At most two ports are recorded, matching the arrays' size, while ports still counts them
    // all.
    for (ULONG i = 0; i < 2 && i < record.ports; ++i) {
        record.portStart[i] = static_cast<ULONG_PTR>(resources->FindTranslatedPort(i)->u.Port.Start.QuadPart);
        record.portLength[i] = resources->FindTranslatedPort(i)->u.Port.Length;
    }
    if (record.interrupts > 0) {
        record.vector = resources->FindTranslatedInterrupt(0)->u.Interrupt.Vector;
    }
}

// Creates, binds and registers one port; hands its unknown back.
NTSTATUS InstallSubdevice(PDEVICE_OBJECT device, PIRP irp, PCWSTR name, REFCLSID portClass, PUNKNOWN adapter,
                          PRESOURCELIST resources, PUNKNOWN* portUnknown)
{
    PPORT port = nullptr;
    NTSTATUS status = PcNewPort(&port, portClass);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    PUNKNOWN miniport = nullptr;
    // Any class other than the topology port gets the wave miniport.
    const bool topology = IsEqualGUID(portClass, CLSID_PortTopology);
    status = topology ? testtopo::NewTopologyMiniport(&miniport) : testwave::NewWaveMiniport(&miniport);
    if (NT_SUCCESS(status)) {
        status = port->Init(device, irp, miniport, adapter, resources);
        // The local miniport reference is dropped once Init has run, whatever Init returned.
        miniport->Release();
    }
    if (NT_SUCCESS(status)) {
        status = PcRegisterSubdevice(device, name, port);
    }
    // On success the caller receives the port's reference; on any failure it is released here.
    if (NT_SUCCESS(status)) {
        *portUnknown = port;
    } else {
        port->Release();
    }
    return status;
}

NTSTATUS InstallAll(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources, PUNKNOWN adapter)
{
    PUNKNOWN topology = nullptr;
    PUNKNOWN wave = nullptr;
    NTSTATUS status =
        InstallSubdevice(device, irp, u"Topology", CLSID_PortTopology, adapter, resources, &topology);
    if (NT_SUCCESS(status)) {
        status = InstallSubdevice(device, irp, u"Wave", CLSID_PortWaveCyclic, adapter, resources, &wave);
    }
    if (NT_SUCCESS(status)) {
        // Wave pin 1 feeds topology pin 5, and topology pin 12 feeds wave pin 3; the status
        // returned is the second registration's.
        PcRegisterPhysicalConnection(device, wave, 1, topology, 5);
        status = PcRegisterPhysicalConnection(device, topology, 12, wave, 3);
    }
    // Local references are dropped whether or not the installs succeeded; a port that was never
    // installed is still null and is skipped.
    for (PUNKNOWN port : {topology, wave}) {
        if (port) {
            port->Release();
        }
    }
    return status;
}

NTSTATUS StartDevice(PDEVICE_OBJECT device, PIRP irp, PRESOURCELIST resources)
{
    // Resources are recorded before the configured failure, so a failed start still shows what it
    // was given.
    RecordResources(resources);
    if (!NT_SUCCESS(State().startResult)) {
        return State().startResult;
    }
    PUNKNOWN adapter = nullptr;
    NTSTATUS status = NewPowerAdapter(&adapter);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = PcRegisterAdapterPowerManagement(adapter, device);
    if (NT_SUCCESS(status)) {
        status = InstallAll(device, irp, resources, adapter);
    }
    // After creation, the local adapter reference is released on every path.
    adapter->Release();
    return status;
}

NTSTATUS AddDevice(PDRIVER_OBJECT driver, PDEVICE_OBJECT physicalDevice)
{
    // Up to 3 subdevices may be registered on the device, with no extra device extension.
    return PcAddAdapterDevice(driver, physicalDevice, StartDevice, 3, 0);
}

}  // namespace

Behaviour& State()
{
    // One instance serves the whole process, and the tests reset it in SetUp.
    static Behaviour behaviour;
    return behaviour;
}


NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    return PcInitializeAdapterDriver(driver, registryPath, AddDevice);
}

}  // namespace fake
