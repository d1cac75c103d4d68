// The wave miniport: the card's wave-cyclic filter. It owns the four DMA paths of
// the controller (multichannel playback, S/PDIF playback, record, S/PDIF-input
// record), opens a stream on one of them per pin, judges and proposes formats, and
// handles the card's interrupt. While the ASIO service is open it opens no stream.
#pragma once

#include "platform/portcls/PortCls.h"

#include "driver/adapter/AdapterCommon.h"
#include "driver/wave/SampleDmaChannel.h"

class CMiniportWaveStream;

// DMA slots; the slot index is also that of the slot's CSampleDmaChannel.
enum WAVE_SLOT : ULONG {
    WAVE_SLOT_MULTICHANNEL = SAMPLE_DMA_MULTICHANNEL_SLOT, // pin 0, with the S/PDIF companion
    WAVE_SLOT_SPDIF_PLAY = SAMPLE_DMA_SPDIF_SLOT,          // pin 4
    WAVE_SLOT_RECORD = 2,                                  // pin 2
    WAVE_SLOT_SPDIF_RECORD = 3,                            // pin 2 while recording from S/PDIF
};

// Buffer sizes Init tries for every slot, largest first.
inline constexpr ULONG WAVE_BUFFER_BYTES_FIRST = 0xC000;
inline constexpr ULONG WAVE_BUFFER_BYTES_HALVING_LIMIT = 4098;

// The factory the device start uses: a wave miniport (zero-filled nonpaged pool,
// tag "PcCr") whose IUnknown comes back with one reference. classId is not used.
NTSTATUS CreateMiniportWave(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter, POOL_TYPE poolType);

class CMiniportWave : public IMiniportWaveCyclic, public IPowerNotify, public CUnknown
{
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CMiniportWave);
    ~CMiniportWave() override;

    // IMiniport
    STDMETHODIMP_(NTSTATUS) GetDescription(PPCFILTER_DESCRIPTOR* description) override;
    STDMETHODIMP_(NTSTATUS) DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange,
                                                  PKSDATARANGE matchingDataRange, ULONG outputBufferLength,
                                                  PVOID resultantFormat, PULONG resultantFormatLength) override;
    // IMiniportWaveCyclic
    STDMETHODIMP_(NTSTATUS) Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList,
                                 PPORTWAVECYCLIC port) override;
    STDMETHODIMP_(NTSTATUS) NewStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                                      ULONG pin, BOOLEAN capture, PKSDATAFORMAT dataFormat,
                                      PDMACHANNEL* dmaChannel, PSERVICEGROUP* serviceGroup) override;
    // IPowerNotify
    STDMETHODIMP_(void) PowerChangeNotify(POWER_STATE powerState) override;

    // The slot's DMA channel (not referenced for the caller); null above slot 3 or
    // when the slot has none.
    CSampleDmaChannel* GetDmaChannel(ULONG index);

    // A stream holds the slot (and with it the slot's DMA channel and buffer).
    BOOLEAN HasStream(ULONG slot) const { return slot < SAMPLE_DMA_SLOT_COUNT && streams[slot] != nullptr; }

    // STATUS_SUCCESS when the format can be played (or recorded) now;
    // STATUS_INVALID_PARAMETER otherwise. An AC-3 format makes the channel count 2.
    NTSTATUS ValidateFormat(BOOLEAN capture, PKSDATAFORMAT format);

    // Property handlers of the automation tables.
    static NTSTATUS NTAPI PropertyHandlerComponentId(PPCPROPERTY_REQUEST request);
    static NTSTATUS NTAPI PropertyHandlerChannelConfig(PPCPROPERTY_REQUEST request);

    // Registered on the interrupt sync (context: the miniport), and the DPC that
    // completes the ASIO notification (context: the adapter).
    static NTSTATUS NTAPI InterruptServiceRoutine(PINTERRUPTSYNC interruptSync, PVOID context);
    static VOID NTAPI DpcRoutine(PKDPC dpc, PVOID context, PVOID argument1, PVOID argument2);

private:
    friend class CMiniportWaveStream;

    NTSTATUS ConnectInterrupt(PRESOURCELIST resourceList);
    void CreateDmaChannels();
    void ResetControllerState();
    void SetAsioLimits();
    // May change the multichannel channel count (pin 0); refuses a busy slot.
    NTSTATUS ClaimSlot(ULONG pin, ULONG channels, PULONG slot);
    NTSTATUS IntersectAc3(PKSDATARANGE clientRange, PVOID resultantFormat, PULONG resultantFormatLength);
    NTSTATUS IntersectPcm(PKSDATARANGE clientRange, PVOID resultantFormat, PULONG resultantFormatLength);
    NTSTATUS SetChannelConfig(ULONG mask);
    void NotifySlot(ULONG slot);
    void Acknowledge(ULONG dmaBits);
    NTSTATUS ServiceInterrupt();
    // The stream of the slot is closing.
    void ReleaseSlot(ULONG slot, CMiniportWaveStream* stream);

    PPORTWAVECYCLIC port = nullptr;
    PADAPTERCOMMON adapter = nullptr;
    CHardware* hardware = nullptr;
    CMiniportWaveStream* streams[SAMPLE_DMA_SLOT_COUNT] = {};
    CSampleDmaChannel* dmaChannels[SAMPLE_DMA_SLOT_COUNT] = {};
    SAMPLE_DMA_OWNER dmaOwner = {};
    PINTERRUPTSYNC interruptSync = nullptr;
    DEVICE_POWER_STATE powerState = PowerDeviceUnspecified;
    KDPC dpc = {};
    ULONG speakerMask = 0;
    USHORT currentChannels = 0;
    ULONG lastInterval = 0;
    ULONG lastRate = 0;
};
typedef CMiniportWave* PMINIPORTWAVE;
