// One open stream of the wave miniport: it programs the DMA channel of its slot
// (and, for multichannel playback, the S/PDIF playback channel that mirrors the
// front pair), follows the port's state changes and reports the DMA position.
#pragma once

#include "platform/portcls/PortCls.h"

#include "driver/wave/MiniportWave.h"

class CMiniportWaveStream : public IMiniportWaveCyclicStream, public CUnknown
{
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CMiniportWaveStream);
    ~CMiniportWaveStream() override;

    // Binds the stream to its slot and programs the slot's registers for the whole
    // buffer of the slot's DMA channel.
    NTSTATUS Init(CMiniportWave* miniport, ULONG pin, BOOLEAN capture, ULONG slot, PKSDATAFORMAT format);

    // IMiniportWaveCyclicStream
    STDMETHODIMP_(NTSTATUS) SetFormat(PKSDATAFORMAT format) override;
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG interval, PULONG frameSize) override;
    STDMETHODIMP_(NTSTATUS) SetState(KSSTATE state) override;
    STDMETHODIMP_(NTSTATUS) GetPosition(PULONG position) override;
    STDMETHODIMP_(NTSTATUS) NormalizePhysicalPosition(PLONGLONG physicalPosition) override;
    STDMETHODIMP_(void) Silence(PVOID buffer, ULONG byteCount) override;

    // The device's power changes (from the miniport's PowerChangeNotify).
    void PowerChange(DEVICE_POWER_STATE newState);

    PSERVICEGROUP ServiceGroup() const { return serviceGroup; }

private:
    enum RUN_STATE { RUN_STOPPED = 0, RUN_PAUSED = 1, RUN_RUNNING = 2 };

    void SelectRegisters();
    bool HasCompanion() const;
    ULONG PeriodWords() const;
    void ProgramCompanion(ULONG period);
    // The slot's address, length and period registers.
    void ProgramBuffer();
    void ResetDma();
    void Start();
    void Stop();
    void Pause();

    CMiniportWave* miniport = nullptr;
    CHardware* hardware = nullptr;
    CSampleDmaChannel* dmaChannel = nullptr;
    CSampleDmaChannel* spdifChannel = nullptr;
    PSERVICEGROUP serviceGroup = nullptr;
    ULONG pin = 0;
    BOOLEAN capture = FALSE;
    ULONG slot = 0;
    KSSTATE state = KSSTATE_STOP;
    RUN_STATE runState = RUN_STOPPED;
    DEVICE_POWER_STATE powerState = PowerDeviceD0;
    ULONG bitsPerSample = 0;
    ULONG bytesPerSample = 0;
    ULONG channels = 0;
    ULONG rate = 0;
    ULONG addrReg = 0;
    ULONG sizeReg = 0;
    ULONG periodReg = 0;
    ULONG channelBit = 0;
    LONG partnerBit = DMA_NO_PARTNER;
    ULONG bufferPhys = 0;
    ULONG wordCount = 0;
    ULONG periodBytes = 0;
    ULONG companionPhys = 0;
    BOOLEAN claimedPassThrough = FALSE;
};
typedef CMiniportWaveStream* PMINIPORTWAVESTREAM;
