// CMiniportWave: the object, its start-up, stream creation, power and the card's
// interrupt. Format negotiation and the property handlers are in
// MiniportWaveFormat.cpp.
#include "driver/wave/MiniportWave.h"

#include "driver/control/AsioService.h"
#include "driver/hardware/Envy24Registers.h"
#include "driver/wave/MiniportWaveStream.h"

namespace {

constexpr UCHAR FIFO_ERROR_CLEAR = 0xF7;
constexpr ULONG DMA_PLAYBACK_INTERRUPTS = 0xF1; // 0x01, 0x10, 0x20, 0x40, 0x80
constexpr UCHAR CTRL_INT_FOREIGN = 0x80;        // MIDI input: not served by this driver
constexpr UCHAR MT_INT_MASK_ALL = 0xFF;

// M+0x19 and the stereo pairs of a multichannel stream, by channel count (mono
// counted as stereo).
struct CHANNEL_LAYOUT {
    ULONG channels;
    UCHAR countCode;
    UCHAR pairs;
};
constexpr CHANNEL_LAYOUT CHANNEL_LAYOUTS[] = {{2, 3, 1}, {4, 2, 2}, {6, 1, 3}, {8, 0, 4}};

const CHANNEL_LAYOUT* LayoutOf(ULONG channels)
{
    for (const CHANNEL_LAYOUT& layout : CHANNEL_LAYOUTS) {
        if (layout.channels == channels) {
            return &layout;
        }
    }
    return nullptr;
}

constexpr ULONG kWaveFormatSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);

// The wave format's channel count, mono counted as stereo (mono plays on the front
// pair); 0 when the format carries no readable wave format.
ULONG StreamChannels(PKSDATAFORMAT format)
{
    if (format->FormatSize < kWaveFormatSize ||
        !IsEqualGUID(format->Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX)) {
        return 0;
    }
    const ULONG channels = reinterpret_cast<const WAVEFORMATEX*>(format + 1)->nChannels;
    return channels == 1 ? 2 : channels;
}

template <class T>
void ReleaseIfSet(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

NTSTATUS CreateMiniportWave(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter, POOL_TYPE poolType)
{
    UNREFERENCED_PARAMETER(classId);
    STD_CREATE_BODY_(CMiniportWave, unknown, unknownOuter, poolType, PMINIPORTWAVECYCLIC);
}

CMiniportWave::~CMiniportWave()
{
    // No interrupt may reach a miniport that is going away.
    if (interruptSync) {
        interruptSync->Disconnect();
        interruptSync->Release();
    }
    if (adapter) {
        // The ASIO service drives this miniport's DMA channels, which go with it.
        if (CAsioService* service = adapter->GetAsioService()) {
            service->Detach(this);
        }
        KeRemoveQueueDpc(&dpc);
        KeFlushQueuedDpcs();
        // The system thread's rate windows use the record channel through the adapter.
        if (adapter->GetWaveMiniport() == this) {
            adapter->SetWaveMiniport(nullptr);
        }
    }
    for (CSampleDmaChannel*& channel : dmaChannels) {
        ReleaseIfSet(channel);
    }
    ReleaseIfSet(port);
    ReleaseIfSet(adapter);
}

STDMETHODIMP_(NTSTATUS) CMiniportWave::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = PUNKNOWN(PMINIPORTWAVECYCLIC(this));
    } else if (IsEqualGUID(interfaceId, IID_IMiniport)) {
        *object = PMINIPORT(this);
    } else if (IsEqualGUID(interfaceId, IID_IMiniportWaveCyclic)) {
        *object = PMINIPORTWAVECYCLIC(this);
    } else if (IsEqualGUID(interfaceId, IID_IPowerNotify)) {
        *object = PPOWERNOTIFY(this);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    PUNKNOWN(*object)->AddRef();
    return STATUS_SUCCESS;
}

// ---- Start-up -------------------------------------------------------------------------------

STDMETHODIMP_(NTSTATUS) CMiniportWave::Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList,
                                            PPORTWAVECYCLIC portWaveCyclic)
{
    if (!unknownAdapter || !resourceList || !portWaveCyclic || adapter) {
        return STATUS_INVALID_PARAMETER;
    }
    port = portWaveCyclic;
    port->AddRef();
    PVOID object = nullptr;
    NTSTATUS status = unknownAdapter->QueryInterface(IID_IAdapterCommon, &object);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    adapter = static_cast<PADAPTERCOMMON>(object);
    hardware = adapter->GetHardware();
    if (!hardware) {
        return STATUS_DEVICE_NOT_READY;
    }
    powerState = PowerDeviceD0;

    if (resourceList->NumberOfPorts() < 1 || resourceList->NumberOfInterrupts() < 1) {
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    status = ConnectInterrupt(resourceList);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    CreateDmaChannels();
    ResetControllerState();

    adapter->SetWaveMiniport(this);
    KeInitializeDpc(&dpc, DpcRoutine, adapter);
    SetAsioLimits();
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWave::ConnectInterrupt(PRESOURCELIST resourceList)
{
    if (!NT_SUCCESS(PcNewInterruptSync(&interruptSync, nullptr, resourceList, 0, InterruptSyncModeNormal))) {
        interruptSync = nullptr;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    NTSTATUS status = interruptSync->RegisterServiceRoutine(InterruptServiceRoutine, this, FALSE);
    if (NT_SUCCESS(status)) {
        status = interruptSync->Connect();
    }
    return status;
}

// A slot whose channel or buffer cannot be had stays without one; its streams are
// refused.
void CMiniportWave::CreateDmaChannels()
{
    dmaOwner.hardware = hardware;
    for (ULONG slot = 0; slot < SAMPLE_DMA_SLOT_COUNT; ++slot) {
        CSampleDmaChannel* channel = nullptr;
        if (!NT_SUCCESS(NewSampleDmaChannel(&channel, nullptr, NonPagedPool))) {
            continue;
        }
        const BOOLEAN capture = slot >= WAVE_SLOT_RECORD;
        if (!NT_SUCCESS(channel->Init(&dmaOwner, port, capture, slot))) {
            channel->Release();
            continue;
        }
        dmaChannels[slot] = channel;
        for (ULONG bytes = WAVE_BUFFER_BYTES_FIRST;; bytes /= 2) {
            if (NT_SUCCESS(channel->AllocateBuffer(bytes, nullptr))) {
                break;
            }
            if (bytes < WAVE_BUFFER_BYTES_HALVING_LIMIT) {
                break;
            }
        }
    }
}

// Whatever ran before the driver (or before a restart) is stopped and masked, and
// the multitrack interrupt stays masked until a channel starts.
void CMiniportWave::ResetControllerState()
{
    if (hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1) != 0) {
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_DMA_START, 0, 1);
    }
    if (hardware->ReadRegister(MULTITRACK_BLOCK, MT_INT_MASK, 1) == 0) {
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_INT_MASK, MT_INT_MASK_ALL, 1);
    }
    if (!(hardware->ReadRegister(CONTROLLER_BLOCK, CTRL_INT_MASK, 1) & CTRL_INT_MULTITRACK)) {
        hardware->UpdateRegisterBits(CONTROLLER_BLOCK, CTRL_INT_MASK, CTRL_INT_MULTITRACK, UPDATE_SET | 1);
    }
}

// The ASIO service streams through the multichannel playback and record channels.
void CMiniportWave::SetAsioLimits()
{
    if (CAsioService* service = adapter->GetAsioService()) {
        service->Init(this);
    }
}

CSampleDmaChannel* CMiniportWave::GetDmaChannel(ULONG index)
{
    return index < SAMPLE_DMA_SLOT_COUNT ? dmaChannels[index] : nullptr;
}

// ---- Streams ----------------------------------------------------------------------------------

// The slot of a new stream on pin; for multichannel playback also the controller's
// channel count and the stereo pairs the copies use.
NTSTATUS CMiniportWave::ClaimSlot(ULONG pin, ULONG channels, PULONG slot)
{
    switch (pin) {
    case 0: {
        if (streams[WAVE_SLOT_MULTICHANNEL]) {
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        const CHANNEL_LAYOUT* layout = LayoutOf(channels);
        if (!layout) {
            return STATUS_INVALID_PARAMETER;
        }
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_CHANNEL_COUNT, layout->countCode, 1);
        hardware->stereoPairs = layout->pairs;
        *slot = WAVE_SLOT_MULTICHANNEL;
        break;
    }
    case 4:
        *slot = WAVE_SLOT_SPDIF_PLAY;
        break;
    default:
        *slot = hardware->recordFromSpdif ? WAVE_SLOT_SPDIF_RECORD : WAVE_SLOT_RECORD;
        break;
    }
    return streams[*slot] ? STATUS_INSUFFICIENT_RESOURCES : STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CMiniportWave::NewStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown,
                                                 POOL_TYPE poolType, ULONG pin, BOOLEAN capture,
                                                 PKSDATAFORMAT dataFormat, PDMACHANNEL* dmaChannel,
                                                 PSERVICEGROUP* serviceGroup)
{
    if (!stream || !dmaChannel || !serviceGroup || !dataFormat || !hardware) {
        return STATUS_INVALID_PARAMETER;
    }
    *stream = nullptr;
    *dmaChannel = nullptr;
    *serviceGroup = nullptr;

    const CAsioService* asio = adapter->GetAsioService();
    if (asio && asio->IsOpen()) {
        return STATUS_UNSUCCESSFUL;
    }
    if (pin != 0 && pin != 2 && pin != 4) {
        return STATUS_INVALID_PARAMETER;
    }
    const ULONG channels = StreamChannels(dataFormat);
    if (channels == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    // The stream's channel count is what formats are judged against from now on;
    // a refused stream leaves the previous count.
    const USHORT previousChannels = currentChannels;
    currentChannels = static_cast<USHORT>(channels);
    ULONG slot = 0;
    NTSTATUS status = ClaimSlot(pin, channels, &slot);
    if (NT_SUCCESS(status)) {
        status = ValidateFormat(capture, dataFormat);
    }
    CSampleDmaChannel* channel = dmaChannels[slot];
    if (NT_SUCCESS(status) && (!channel || channel->AllocatedBufferSize() == 0)) {
        status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status)) {
        status = channel->SetFormatInfo(capture, dataFormat);
    }
    if (!NT_SUCCESS(status)) {
        currentChannels = previousChannels;
        return status;
    }
    // Sizes in client units follow the new sample width; the whole buffer is used.
    channel->SetBufferSize(channel->AllocatedBufferSize());

    auto* created = new (poolType, POOL_TAG_NEW) CMiniportWaveStream(outerUnknown);
    if (!created) {
        currentChannels = previousChannels;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    created->AddRef();
    status = created->Init(this, pin, capture, slot, dataFormat);
    if (!NT_SUCCESS(status)) {
        created->Release();
        currentChannels = previousChannels;
        return status;
    }
    streams[slot] = created;
    *stream = created;
    channel->AddRef();
    *dmaChannel = channel;
    created->ServiceGroup()->AddRef();
    *serviceGroup = created->ServiceGroup();
    return STATUS_SUCCESS;
}

namespace {

struct SLOT_RELEASE {
    CMiniportWaveStream** entry;
    CMiniportWaveStream* stream;
};

NTSTATUS NTAPI ClearSlotSynchronized(PINTERRUPTSYNC, PVOID context)
{
    auto* release = static_cast<SLOT_RELEASE*>(context);
    if (*release->entry == release->stream) {
        *release->entry = nullptr;
    }
    return STATUS_SUCCESS;
}

} // namespace

// Under the interrupt's lock: once this returns, the interrupt routine no longer
// notifies the stream's service group.
void CMiniportWave::ReleaseSlot(ULONG slot, CMiniportWaveStream* stream)
{
    if (slot >= SAMPLE_DMA_SLOT_COUNT) {
        return;
    }
    SLOT_RELEASE release = {&streams[slot], stream};
    if (interruptSync) {
        interruptSync->CallSynchronizedRoutine(ClearSlotSynchronized, &release);
    } else {
        ClearSlotSynchronized(nullptr, &release);
    }
}

// ---- Power ------------------------------------------------------------------------------------

STDMETHODIMP_(void) CMiniportWave::PowerChangeNotify(POWER_STATE newState)
{
    const DEVICE_POWER_STATE state = newState.DeviceState;
    if (state == powerState || state < PowerDeviceD0 || state > PowerDeviceD3) {
        return;
    }
    if (state == PowerDeviceD0 && interruptSync) {
        interruptSync->Connect();
    }
    for (CMiniportWaveStream* stream : streams) {
        if (stream) {
            stream->PowerChange(state);
        }
    }
    if (state != PowerDeviceD0 && interruptSync) {
        interruptSync->Disconnect();
    }
    powerState = state;
}

// ---- Interrupt --------------------------------------------------------------------------------

NTSTATUS NTAPI CMiniportWave::InterruptServiceRoutine(PINTERRUPTSYNC interruptSync, PVOID context)
{
    UNREFERENCED_PARAMETER(interruptSync);
    auto* miniport = static_cast<CMiniportWave*>(context);
    return miniport ? miniport->ServiceInterrupt() : STATUS_UNSUCCESSFUL;
}

void CMiniportWave::Acknowledge(ULONG dmaBits)
{
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_INT_STATUS, dmaBits, 1);
}

void CMiniportWave::NotifySlot(ULONG slot)
{
    if (streams[slot] && port) {
        port->Notify(streams[slot]->ServiceGroup());
    }
}

// One playback interrupt per call, by priority, and the record interrupt beside it.
// The controller's multitrack status is acknowledged whenever a DMA status was: it
// stays latched otherwise, and the line would never rise again.
NTSTATUS CMiniportWave::ServiceInterrupt()
{
    if (!adapter || !hardware) {
        return STATUS_UNSUCCESSFUL;
    }
    const ULONG controllerStatus = hardware->ReadRegister(CONTROLLER_BLOCK, CTRL_INT_STATUS, 1);
    if (controllerStatus == 0 || (controllerStatus & CTRL_INT_FOREIGN)) {
        return STATUS_UNSUCCESSFUL;
    }
    const ULONG pending = hardware->ReadRegister(MULTITRACK_BLOCK, MT_INT_STATUS, 1);
    NTSTATUS result = STATUS_UNSUCCESSFUL;

    if (pending & DMA_FIFO_ERROR) {
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_FIFO_ERROR, FIFO_ERROR_CLEAR, 1);
        Acknowledge(DMA_FIFO_ERROR);
    }

    if (pending & DMA_PLAYBACK_INTERRUPTS) {
        if (pending & DMA_MULTICHANNEL_PLAY) {
            if (!hardware->asioActive) {
                NotifySlot(WAVE_SLOT_MULTICHANNEL);
            }
            Acknowledge(DMA_MULTICHANNEL_PLAY);
            if (hardware->spdifOutEnabled) {
                Acknowledge(DMA_SPDIF_PLAY);
            }
        } else if (pending & DMA_SPDIF_PLAY) {
            Acknowledge(DMA_SPDIF_PLAY);
            NotifySlot(WAVE_SLOT_SPDIF_PLAY);
        } else {
            // Channels this driver never starts: acknowledged only.
            static constexpr struct {
                ULONG bit;
                ULONG slot;
            } OTHER_CHANNELS[] = {{DMA_PLAY_1, 1}, {DMA_PLAY_2, 2}, {DMA_PLAY_3, 3}};
            for (const auto& other : OTHER_CHANNELS) {
                if (pending & other.bit) {
                    Acknowledge(other.bit);
                    NotifySlot(other.slot);
                    break;
                }
            }
        }
        result = STATUS_SUCCESS;
    }

    if (pending & DMA_RECORD) {
        hardware->interruptCount += 1;
        Acknowledge(DMA_RECORD);
        if (hardware->asioActive) {
            KeInsertQueueDpc(&dpc, adapter, nullptr);
        } else if (hardware->recordRunning) {
            NotifySlot(WAVE_SLOT_RECORD);
        }
        result = STATUS_SUCCESS;
    } else if (pending & DMA_SPDIF_IN_RECORD) {
        Acknowledge(DMA_SPDIF_IN_RECORD);
        if (hardware->recordRunning) {
            NotifySlot(WAVE_SLOT_SPDIF_RECORD);
        }
        result = STATUS_SUCCESS;
    }

    if (pending != 0) {
        hardware->WriteRegister(CONTROLLER_BLOCK, CTRL_INT_STATUS, CTRL_INT_MULTITRACK, 1);
    }
    // A FIFO error alone is cleared but not claimed.
    return result;
}

VOID NTAPI CMiniportWave::DpcRoutine(PKDPC dpc, PVOID context, PVOID argument1, PVOID argument2)
{
    UNREFERENCED_PARAMETER(dpc);
    UNREFERENCED_PARAMETER(argument1);
    UNREFERENCED_PARAMETER(argument2);
    auto* adapter = static_cast<PADAPTERCOMMON>(context);
    CHardware* hardware = adapter ? adapter->GetHardware() : nullptr;
    if (hardware && hardware->asioActive && adapter->GetAsioService()) {
        adapter->GetAsioService()->CompleteNotify();
    }
}
