// CAdapterCommon: creation, interfaces, start-up of the card, the register lock and
// the card's system thread.
#include "driver/adapter/AdapterCommon.h"

#include "driver/control/AsioService.h"
#include "driver/hardware/Envy24Registers.h"
#include "driver/topology/MiniportTopology.h"

namespace {

// The controller block and the multitrack block.
constexpr ULONG REQUIRED_PORT_RANGES = 2;

constexpr KPRIORITY SYSTEM_THREAD_PRIORITY = LOW_REALTIME_PRIORITY;
constexpr LONGLONG SYSTEM_THREAD_CYCLE = -2500000; // 250 ms, relative, in 100 ns units

// Multitrack registers kept across a power-down.
constexpr UCHAR MT_SAVED_OFFSETS[MT_SAVE_REGISTER_COUNT] = {
    0x01, 0x02, 0x03, 0x19, 0x2C, 0x2D, 0x2E, 0x2F, 0x3C, 0x3D,
};

// Init calls this only for indices 0 and 1, after checking that at least two port ranges exist, so
// the lookup has a descriptor to return.
PUCHAR TranslatedPortBase(PRESOURCELIST resourceList, ULONG index)
{
    const PCM_PARTIAL_RESOURCE_DESCRIPTOR port = resourceList->FindTranslatedPort(index);
    return reinterpret_cast<PUCHAR>(static_cast<ULONG_PTR>(port->u.Port.Start.QuadPart));
}

} // namespace

NTSTATUS NewAdapterCommon(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter, POOL_TYPE poolType)
{
    UNREFERENCED_PARAMETER(classId);

    // The object is allocated from the caller's pool type. On a null result the call returns
    // STATUS_INSUFFICIENT_RESOURCES and *unknown is left unwritten.
    CAdapterCommon* const adapter = new (poolType, POOL_TAG_OBJECT) CAdapterCommon(unknownOuter);
    if (!adapter) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *unknown = PUNKNOWN(PADAPTERCOMMON(adapter));
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

CAdapterCommon::CAdapterCommon(PUNKNOWN unknownOuter) : CUnknown(unknownOuter)
{
    KeInitializeMutex(&registerLock, 0);
    KeInitializeMutex(&topologyLock, 0);
}

CAdapterCommon::~CAdapterCommon()
{
    // The order matters: the system thread polls hardware and saves settings through asioService,
    // so the thread is stopped and waited for before either of them is shut down or deleted.
    StopSystemThread();
    if (asioService) {
        asioService->Shutdown();
        delete asioService;
        asioService = nullptr;
    }
    if (hardware) {
        // Leave the controller quiet: every DMA stopped and masked, interrupts off.
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_INT_MASK, 0xFF, 1);
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_DMA_START, 0, 1);
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_FIFO_ERROR, 0xF7, 1);
        hardware->WriteRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, 0xFE, 1);
        hardware->WriteRegister(CONTROLLER_BLOCK, CTRL_INT_STATUS, 0xB0, 1);
        delete hardware;
        hardware = nullptr;
    }
    // The reference taken in StartSystemThread is dropped only here, after StopSystemThread has
    // finished waiting on the object.
    if (threadObject) {
        ObDereferenceObject(threadObject);
        threadObject = nullptr;
    }
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_IAdapterCommon)) {
        *object = PVOID(PADAPTERCOMMON(this));
    } else if (IsEqualGUID(interfaceId, IID_IAdapterPowerManagement)) {
        *object = PVOID(PADAPTERPOWERMANAGEMENT(this));
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    PUNKNOWN(*object)->AddRef();
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CAdapterCommon::Init(PRESOURCELIST resourceList, PDEVICE_OBJECT functionalDevice)
{
    // Nothing touches a port before both blocks are known.
    if (resourceList->NumberOfPorts() < REQUIRED_PORT_RANGES) {
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    deviceObject = functionalDevice;
    ctrlBase = TranslatedPortBase(resourceList, 0);
    mtBase = TranslatedPortBase(resourceList, 1);

    hardware = new (NonPagedPool, POOL_TAG_NEW) CHardware;
    if (!hardware) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    asioService = new (NonPagedPool, POOL_TAG_NEW) CAsioService(this);
    if (!asioService) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Only the offsets are filled in here; SaveControllerRegisters reads their values before a
    // power-down.
    for (ULONG index = 0; index < MT_SAVE_REGISTER_COUNT; ++index) {
        mtSaveTable[index].offset = MT_SAVED_OFFSETS[index];
    }
    devicePowerState = PowerDeviceD0;
    hardware->adapter = this;

    const NTSTATUS status = hardware->InitController();
    // A controller that fails to start ends Init before the codecs are touched or the thread is
    // started; the destructor releases whatever was allocated so far.
    if (!NT_SUCCESS(status)) {
        return status;
    }
    hardware->InitGpio();
    hardware->InitAc97Codec();
    hardware->InitDacCodec();
    hardware->InitSpdifReceiver();
    // Saved settings are applied after the codecs are set up, so they replace the start-up
    // defaults; the thread started next saves them whenever they are marked dirty.
    LoadSettings();

    return StartSystemThread();
}

STDMETHODIMP_(USHORT) CAdapterCommon::GetMtBase()
{
    // Keeps only the low 16 bits of the multitrack base, the width of an x86 I/O port address.
    return static_cast<USHORT>(reinterpret_cast<ULONG_PTR>(mtBase));
}

STDMETHODIMP_(CHardware*) CAdapterCommon::GetHardware()
{
    return hardware;
}

STDMETHODIMP_(CAsioService*) CAdapterCommon::GetAsioService()
{
    return asioService;
}

// Two transfers on the GPIO lines must not interleave, or the converters receive
// garbled words: every multi-step register sequence runs under this mutex.
STDMETHODIMP_(void) CAdapterCommon::Lock()
{
    KeWaitForSingleObject(&registerLock, Executive, KernelMode, FALSE, nullptr);
}

STDMETHODIMP_(void) CAdapterCommon::Unlock()
{
    KeReleaseMutex(&registerLock, FALSE);
}

STDMETHODIMP_(void) CAdapterCommon::MarkSettingsDirty()
{
    // The flag is set atomically because hardware operations on other threads set it while the
    // system thread reads and clears it.
    InterlockedExchange(&settingsDirty, 1);
}

STDMETHODIMP_(void) CAdapterCommon::SetWaveMiniport(CMiniportWave* miniport)
{
    waveMiniport = miniport;
}

STDMETHODIMP_(CMiniportWave*) CAdapterCommon::GetWaveMiniport()
{
    return waveMiniport;
}

STDMETHODIMP_(void) CAdapterCommon::AttachTopologyMiniport(CMiniportTopology* miniport)
{
    // The pointer is guarded by topologyLock rather than the register lock, so attaching waits
    // until any report in progress has finished.
    KeWaitForSingleObject(&topologyLock, Executive, KernelMode, FALSE, nullptr);
    topologyMiniport = miniport;
    KeReleaseMutex(&topologyLock, FALSE);
}

STDMETHODIMP_(void) CAdapterCommon::DetachTopologyMiniport(CMiniportTopology* miniport)
{
    KeWaitForSingleObject(&topologyLock, Executive, KernelMode, FALSE, nullptr);
    // Only the miniport being detached is cleared, so a late detach of an older miniport cannot
    // drop a newer attachment.
    if (topologyMiniport == miniport) {
        topologyMiniport = nullptr;
    }
    KeReleaseMutex(&topologyLock, FALSE);
}

// The miniport holds no reference on the adapter's side (that would be a cycle):
// the lock keeps it from going away while it reports.
STDMETHODIMP_(void) CAdapterCommon::ReportNodeChanges()
{
    KeWaitForSingleObject(&topologyLock, Executive, KernelMode, FALSE, nullptr);
    if (topologyMiniport) {
        topologyMiniport->ReportNodeChanges();
    }
    KeReleaseMutex(&topologyLock, FALSE);
}

// ---- System thread ------------------------------------------------------------------
// Measures the S/PDIF input rate and saves changed settings, every 250 ms.

NTSTATUS CAdapterCommon::StartSystemThread()
{
    // Cleared first, so a thread started after an earlier stop does not exit at once.
    InterlockedExchange(&stopThread, 0);
    HANDLE threadHandle = nullptr;
    NTSTATUS status = PsCreateSystemThread(&threadHandle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr,
                                           SystemThreadRoutine, this);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // The thread object is referenced so that StopSystemThread can wait on it and the destructor
    // can release it; once the reference is held, the handle is no longer needed.
    status = ObReferenceObjectByHandle(threadHandle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode, &threadObject,
                                       nullptr);
    ZwClose(threadHandle);
    return status;
}

void CAdapterCommon::StopSystemThread()
{
    // There is nothing to wait for when the thread never started or could not be referenced.
    if (!threadObject) {
        return;
    }
    InterlockedExchange(&stopThread, 1);
    // Returns once the thread has terminated. This can take up to one 250 ms cycle plus a settings
    // save, because the loop checks the flag only once per cycle.
    KeWaitForSingleObject(threadObject, Executive, KernelMode, FALSE, nullptr);
}

VOID NTAPI CAdapterCommon::SystemThreadRoutine(PVOID context)
{
    static_cast<CAdapterCommon*>(context)->RunSystemThread();
    // A system thread must end itself this way; RunSystemThread returns only after stopThread has
    // been set.
    PsTerminateSystemThread(STATUS_SUCCESS);
}

void CAdapterCommon::RunSystemThread()
{
    KeSetPriorityThread(KeGetCurrentThread(), SYSTEM_THREAD_PRIORITY);

    LARGE_INTEGER cycle;
    cycle.QuadPart = SYSTEM_THREAD_CYCLE;
    // Each pass calls PollExternalClock with 1 before the 250 ms wait and with 0 after it, then
    // saves the settings if any hardware operation marked them dirty.
    while (!stopThread) {
        hardware->PollExternalClock(1);
        KeDelayExecutionThread(KernelMode, FALSE, &cycle);
        hardware->PollExternalClock(0);
        if (settingsDirty) {
            SaveSettings();
        }
    }
}
