// CMiniportWaveStream: the registers of one DMA slot, the port's state changes and
// the DMA position in client units.
#include "driver/wave/MiniportWaveStream.h"

#include "driver/hardware/Envy24Registers.h"

namespace {

// Written to the FIFO error register both when a stream is destroyed and when ResetDma finds a
// FIFO error pending.
constexpr UCHAR FIFO_ERROR_CLEAR = 0xF7;
// Used by NormalizePhysicalPosition to turn a byte position into 100-ns units.
constexpr ULONGLONG HUNDRED_NS_PER_SECOND = 10'000'000;
// Notification periods are whole multiples of 8 words.
constexpr ULONG PERIOD_WORD_MULTIPLE = 8;

// One row per DMA slot: the slot's address, length and period registers and its bit in the DMA
// start, pause and interrupt registers.
struct SLOT_REGISTERS {
    ULONG address;
    ULONG length;
    ULONG period;
    ULONG channelBit;
};

// Also used by SetFormat, which points a 4-, 6- or 8-channel stream at these registers whatever
// its slot.
constexpr SLOT_REGISTERS MULTICHANNEL_REGISTERS = {MT_PLAY_ADDRESS, MT_PLAY_LENGTH, MT_PLAY_PERIOD,
                                                   DMA_MULTICHANNEL_PLAY};
// Indexed directly by slot number, so the row order must follow the numeric values of the slot
// constants.
constexpr SLOT_REGISTERS SLOT_TABLE[SAMPLE_DMA_SLOT_COUNT] = {
    MULTICHANNEL_REGISTERS,
    {MT_SPDIF_OUT_ADDRESS, MT_SPDIF_OUT_LENGTH, MT_SPDIF_OUT_PERIOD, DMA_SPDIF_PLAY},
    {MT_REC_ADDRESS, MT_REC_LENGTH, MT_REC_PERIOD, DMA_RECORD},
    {MT_SPDIF_IN_ADDRESS, MT_SPDIF_IN_LENGTH, MT_SPDIF_IN_PERIOD, DMA_SPDIF_IN_RECORD},
};

// Clears the pointer after Release, so a second call on the same member does nothing.
template <class T>
void ReleaseIfSet(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

// Teardown order matters: the DMA is stopped and the channel's interrupt, start and FIFO registers
// are written while the hardware pointer is still valid, then the slot is given back, and the
// miniport reference is dropped last because ReleaseSlot is called through it.
CMiniportWaveStream::~CMiniportWaveStream()
{
    if (hardware) {
        // A stream closed without being stopped must not leave its channel (and the
        // running flags that hold the sample rate) behind.
        if (runState != RUN_STOPPED) {
            Stop();
        }
        hardware->UpdateRegisterBits(MULTITRACK_BLOCK, MT_INT_MASK, channelBit, UPDATE_SET | 1);
        hardware->UpdateRegisterBits(MULTITRACK_BLOCK, MT_DMA_START, channelBit, 1);
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_FIFO_ERROR, FIFO_ERROR_CLEAR, 1);
        // Pass-through is cleared only by the stream that claimed it, so closing a multichannel
        // stream never takes it from an S/PDIF stream.
        if (claimedPassThrough) {
            hardware->passThroughActive = FALSE;
        }
    }
    if (miniport) {
        miniport->ReleaseSlot(slot, this);
    }
    ReleaseIfSet(serviceGroup);
    ReleaseIfSet(spdifChannel);
    ReleaseIfSet(dmaChannel);
    if (miniport) {
        miniport->Release();
        miniport = nullptr;
    }
}

// Only IUnknown and IMiniportWaveCyclicStream are answered; any other id clears the out pointer
// and fails.
STDMETHODIMP_(NTSTATUS) CMiniportWaveStream::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = PUNKNOWN(PMINIPORTWAVECYCLICSTREAM(this));
    } else if (IsEqualGUID(interfaceId, IID_IMiniportWaveCyclicStream)) {
        *object = PMINIPORTWAVECYCLICSTREAM(this);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    // The reference is taken through the pointer being returned, so the caller owns exactly one.
    PUNKNOWN(*object)->AddRef();
    return STATUS_SUCCESS;
}

// An early failure returns with the references already taken; the destructor releases them, since
// each is released only if set.
NTSTATUS CMiniportWaveStream::Init(CMiniportWave* owner, ULONG pinId, BOOLEAN captureStream, ULONG slotIndex,
                                   PKSDATAFORMAT format)
{
    if (!owner || slotIndex >= SAMPLE_DMA_SLOT_COUNT || !owner->dmaChannels[slotIndex]) {
        return STATUS_INVALID_PARAMETER;
    }
    miniport = owner;
    miniport->AddRef();
    hardware = miniport->hardware;
    dmaChannel = miniport->dmaChannels[slotIndex];
    dmaChannel->AddRef();
    spdifChannel = miniport->dmaChannels[WAVE_SLOT_SPDIF_PLAY];
    if (spdifChannel) {
        spdifChannel->AddRef();
    }
    pin = pinId;
    capture = captureStream;
    slot = slotIndex;
    state = KSSTATE_STOP;
    powerState = PowerDeviceD0;
    // Opening the S/PDIF playback slot claims pass-through, which turns off the S/PDIF mirror of
    // any multichannel stream through HasCompanion.
    if (slot == WAVE_SLOT_SPDIF_PLAY) {
        hardware->passThroughActive = TRUE;
        claimedPassThrough = TRUE;
    }
    // SelectRegisters must run before SetFormat, because SetFormat may replace the address, length
    // and period registers for a 4-, 6- or 8-channel format.
    SelectRegisters();

    NTSTATUS status = SetFormat(format);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    status = PcNewServiceGroup(&serviceGroup, nullptr);
    if (!NT_SUCCESS(status)) {
        serviceGroup = nullptr;
        return status;
    }

    // The hardware buffer, whatever the client's sample width.
    bufferPhys = dmaChannel->PhysicalAddress().u.LowPart;
    // The length registers take the word count minus one and the period defaults to half the
    // buffer. Example: 65536 hardware bytes give 16384 words, a length of 16383 and a period of
    // 8191.
    wordCount = dmaChannel->HardwareBytes(dmaChannel->AllocatedBufferSize()) / 4;
    if (capture) {
        hardware->recordBufferBytes = wordCount * 4;
    }
    hardware->WriteRegister(MULTITRACK_BLOCK, addrReg, bufferPhys, 4);
    hardware->WriteRegister(MULTITRACK_BLOCK, sizeReg, wordCount - 1, 2);
    hardware->WriteRegister(MULTITRACK_BLOCK, periodReg, wordCount / 2 - 1, 2);
    if (HasCompanion()) {
        companionPhys = spdifChannel->PhysicalAddress().u.LowPart;
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_OUT_ADDRESS, companionPhys, 4);
        // The mirror gets one word in stereoPairs words. Example: 16384 words with 4 stereo pairs
        // gives a length of 4095.
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_OUT_LENGTH, wordCount / hardware->stereoPairs - 1, 2);
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_OUT_PERIOD, wordCount / 2 - 1, 2);
    }
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ZERO_1, 0, 1);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ZERO_2, 0, 1);
    // ResetDma programs the same registers again, resets the position and leaves the stream
    // stopped.
    ResetDma();
    return STATUS_SUCCESS;
}

void CMiniportWaveStream::SelectRegisters()
{
    const SLOT_REGISTERS& registers = SLOT_TABLE[slot];
    addrReg = registers.address;
    sizeReg = registers.length;
    periodReg = registers.period;
    channelBit = registers.channelBit;
    // Only the multichannel slot has a partner, the S/PDIF playback bit, which is started, stopped
    // and paused with it.
    partnerBit = slot == WAVE_SLOT_MULTICHANNEL ? LONG(DMA_SPDIF_PLAY) : DMA_NO_PARTNER;
}

// Multichannel playback mirrors its front pair on the S/PDIF output unless a
// pass-through stream owns it.
bool CMiniportWaveStream::HasCompanion() const
{
    // The stereoPairs test also keeps the later divisions by stereoPairs in Init, ResetDma and
    // Silence from dividing by zero.
    return hardware->spdifOutEnabled && slot == WAVE_SLOT_MULTICHANNEL && !hardware->passThroughActive &&
           spdifChannel && hardware->stereoPairs != 0;
}

// ---- Format and notification -------------------------------------------------------------------

STDMETHODIMP_(NTSTATUS) CMiniportWaveStream::SetFormat(PKSDATAFORMAT format)
{
    // While running, a format that passes validation is reported as accepted but none of the
    // stored fields change; a failed validation is returned in every state.
    const NTSTATUS status = miniport->ValidateFormat(capture, format);
    if (!NT_SUCCESS(status) || state == KSSTATE_RUN) {
        return status;
    }
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format + 1);
    bitsPerSample = wave->wBitsPerSample;
    bytesPerSample = bitsPerSample / 8;
    channels = wave->nChannels;
    rate = wave->nSamplesPerSec;
    // The rate is stored on the miniport as well, and SetNotificationFreq reads it from there
    // rather than from this stream.
    miniport->lastRate = rate;
    if (channels == 4 || channels == 6 || channels == 8) {
        addrReg = MULTICHANNEL_REGISTERS.address;
        sizeReg = MULTICHANNEL_REGISTERS.length;
        periodReg = MULTICHANNEL_REGISTERS.period;
    }
    return STATUS_SUCCESS;
}

// The notification period in words. Before the port has set an interval, the
// half buffer.
ULONG CMiniportWaveStream::PeriodWords() const
{
    // Example: 1764 bytes are 441 words, rounded down to a multiple of 8 as 440; a period under 8
    // words rounds to 0 and falls back to half the buffer.
    const ULONG words = periodBytes / 4 / PERIOD_WORD_MULTIPLE * PERIOD_WORD_MULTIPLE;
    return words != 0 ? words : wordCount / 2;
}

void CMiniportWaveStream::ProgramCompanion(ULONG period)
{
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_OUT_PERIOD, period - 1, 2);
}

STDMETHODIMP_(ULONG) CMiniportWaveStream::SetNotificationFreq(ULONG interval, PULONG frameSize)
{
    miniport->lastInterval = interval;
    // Milliseconds times rate, divided by 1000, gives frames, then bytes per frame. Example: 10 ms
    // at 44100 Hz, 16-bit stereo gives 441 * 2 * 2 = 1764 bytes.
    periodBytes = interval * miniport->lastRate / 1000 * bytesPerSample * channels;
    if (frameSize) {
        *frameSize = periodBytes;
    }
    const ULONG period = PeriodWords();
    // The register takes the period minus one, as the length registers do.
    hardware->WriteRegister(MULTITRACK_BLOCK, periodReg, period - 1, 2);
    if (HasCompanion()) {
        ProgramCompanion(period);
    }
    if (capture) {
        hardware->recordBufferBytes = wordCount * 4;
    }
    // The interval is returned as given; only the period register follows it.
    return interval;
}

// ---- DMA --------------------------------------------------------------------------------------

void CMiniportWaveStream::ProgramBuffer()
{
    hardware->WriteRegister(MULTITRACK_BLOCK, addrReg, bufferPhys, 4);
    hardware->WriteRegister(MULTITRACK_BLOCK, sizeReg, wordCount - 1, 2);
    hardware->WriteRegister(MULTITRACK_BLOCK, periodReg, PeriodWords() - 1, 2);
}

void CMiniportWaveStream::ResetDma()
{
    ProgramBuffer();
    const ULONG period = PeriodWords();
    // The record size is published here only once a notification period has been set.
    if (capture && periodBytes != 0) {
        hardware->recordBufferBytes = wordCount * 4;
    }
    if (HasCompanion()) {
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_OUT_ADDRESS, companionPhys, 4);
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_SPDIF_OUT_LENGTH,
                                (wordCount % 65536) / hardware->stereoPairs - 1, 2);
        ProgramCompanion(period);
    }
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ZERO_1, 0, 1);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ZERO_2, 0, 1);
    // The FIFO error is cleared only when the status register reads exactly DMA_FIFO_ERROR; the
    // status bit is then written back as well.
    if (hardware->ReadRegister(MULTITRACK_BLOCK, MT_INT_STATUS, 1) == DMA_FIFO_ERROR) {
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_FIFO_ERROR, FIFO_ERROR_CLEAR, 1);
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_INT_STATUS, DMA_FIFO_ERROR, 1);
    }
    hardware->UpdateRegisterBits(MULTITRACK_BLOCK, MT_DMA_START, channelBit, 1);
    // runState is set to stopped, so the next Start on a capture stream reprograms the buffer.
    dmaChannel->ResetPosition();
    runState = RUN_STOPPED;
}

void CMiniportWaveStream::Start()
{
    // Between record streams the S/PDIF rate measurement runs the record channel on
    // the same registers: a starting capture stream takes the channel over (else
    // the measurement would stop it at the end of its window) and puts its own
    // buffer back.
    if (capture && runState == RUN_STOPPED) {
        if (!hardware->recordRunning &&
            (hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1) & channelBit)) {
            hardware->StopDma(channelBit, DMA_NO_PARTNER, DMA_NO_STREAM);
        }
        ProgramBuffer();
    }
    // The partner bit and the slot are passed with the channel bit, so the S/PDIF mirror of a
    // multichannel stream starts with it.
    hardware->StartDma(channelBit, partnerBit, LONG(slot), FALSE);
    runState = RUN_RUNNING;
}

void CMiniportWaveStream::Stop()
{
    // Stop always resets the DMA position, so a stream that runs again reports positions from the
    // buffer's start.
    hardware->StopDma(channelBit, partnerBit, LONG(slot));
    dmaChannel->ResetPosition();
    runState = RUN_STOPPED;
}

void CMiniportWaveStream::Pause()
{
    if (runState != RUN_RUNNING) {
        return;
    }
    CAdapterCommon* adapter = hardware->adapter;
    // The pause register is shared by all channels; the lock keeps the read-modify-write from
    // losing another stream's bit.
    adapter->Lock();
    const ULONG started = hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1);
    if (started & channelBit) {
        ULONG paused = hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_PAUSE, 1) | channelBit;
        // The partner is paused only when it is running and no pass-through stream owns it.
        if (slot == WAVE_SLOT_MULTICHANNEL && !hardware->passThroughActive && partnerBit != DMA_NO_PARTNER &&
            (started & ULONG(partnerBit))) {
            paused |= ULONG(partnerBit);
        }
        hardware->WriteRegister(MULTITRACK_BLOCK, MT_DMA_PAUSE, paused, 1);
        hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_PAUSE, 1);
        // If the channel was not started, nothing is written and runState stays running.
        runState = RUN_PAUSED;
    }
    adapter->Unlock();
}

// Stop gives the clock back to the card's default rate; run asks for the stream's
// own rate but plays at whatever rate the clock has if that is refused.
STDMETHODIMP_(NTSTATUS) CMiniportWaveStream::SetState(KSSTATE newState)
{
    if (newState == state) {
        return STATUS_SUCCESS;
    }
    switch (newState) {
    case KSSTATE_STOP:
        Stop();
        // Stopping gives the clock back to the card's default rate after the DMA has stopped.
        hardware->SetSampleRate(hardware->defaultRate);
        break;
    case KSSTATE_RUN:
        // The result of the rate change is not checked; the rate is set before the DMA starts.
        hardware->SetSampleRate(rate);
        Start();
        break;
    // Acquire and pause both go through Pause, which acts only on a running stream, so moving from
    // stop to acquire touches no register.
    default:
        Pause();
        break;
    }
    state = newState;
    return STATUS_SUCCESS;
}

// ---- Position ---------------------------------------------------------------------------------

STDMETHODIMP_(NTSTATUS) CMiniportWaveStream::GetPosition(PULONG position)
{
    if (!position) {
        return STATUS_INVALID_PARAMETER;
    }
    // The address register reads back where the DMA is now; its distance from the buffer start is
    // converted from hardware to client bytes.
    const ULONG address = hardware->ReadRegister(MULTITRACK_BLOCK, addrReg, 4);
    const bool running = (hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1) & channelBit) != 0;
    *position = running ? dmaChannel->ClientBytes(address - bufferPhys) : 0;
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CMiniportWaveStream::NormalizePhysicalPosition(PLONGLONG physicalPosition)
{
    if (!physicalPosition || rate == 0 || bytesPerSample * channels == 0) {
        return STATUS_INVALID_PARAMETER;
    }
    // Example: 16-bit stereo at 48000 Hz gives 10000000 / 4 = 2500000, and 192000 bytes become
    // 192000 * 2500000 / 48000 = 10000000, one second.
    const LONGLONG perByte = LONGLONG(HUNDRED_NS_PER_SECOND / (bytesPerSample * channels));
    *physicalPosition = *physicalPosition * perByte / LONGLONG(rate);
    return STATUS_SUCCESS;
}

// Zeroes the hardware words behind a stretch of the client's buffer, and the S/PDIF
// words the front pair of that stretch went to.
STDMETHODIMP_(void) CMiniportWaveStream::Silence(PVOID buffer, ULONG byteCount)
{
    auto* base = static_cast<PUCHAR>(dmaChannel->SystemAddress());
    auto* at = static_cast<PUCHAR>(buffer);
    // A null address or a buffer below the DMA buffer's start is ignored.
    if (!base || !at || at < base) {
        return;
    }
    const ULONG bufferBytes = wordCount * 4;
    // The client's offset and length are turned into hardware bytes, since the hardware sample
    // width may differ from the client's.
    const ULONG offset = dmaChannel->HardwareBytes(ULONG(at - base));
    if (offset >= bufferBytes) {
        return;
    }
    ULONG bytes = dmaChannel->HardwareBytes(byteCount);
    // The length is cut at the buffer's end, so zeroing never wraps to the start.
    bytes = bytes < bufferBytes - offset ? bytes : bufferBytes - offset;
    RtlZeroMemory(base + offset, bytes);

    if (!HasCompanion()) {
        return;
    }
    auto* spdif = static_cast<PUCHAR>(spdifChannel->SystemAddress());
    const ULONG spdifBytes = spdifChannel->HardwareBytes(spdifChannel->AllocatedBufferSize());
    const ULONG pairs = hardware->stereoPairs;
    // The mirror holds one word for each stereoPairs words. Example: offset 4096 bytes with 4
    // pairs is word 1024, mirror word 256, byte 1024.
    const ULONG spdifOffset = offset / 4 / pairs * 4;
    if (!spdif || spdifOffset >= spdifBytes) {
        return;
    }
    // The mirror length shrinks by the same factor and is cut at the mirror buffer's end.
    ULONG spdifLength = bytes / pairs;
    spdifLength = spdifLength < spdifBytes - spdifOffset ? spdifLength : spdifBytes - spdifOffset;
    RtlZeroMemory(spdif + spdifOffset, spdifLength);
}

// ---- Power ------------------------------------------------------------------------------------

void CMiniportWaveStream::PowerChange(DEVICE_POWER_STATE newState)
{
    // Only a return to D0 from D2 or D3 reprograms the DMA; a stream in the paused state stays
    // stopped in hardware until it runs again.
    if (newState == PowerDeviceD0 && (powerState == PowerDeviceD3 || powerState == PowerDeviceD2)) {
        ResetDma();
        if (state == KSSTATE_RUN) {
            Start();
        }
    }
    // The new power state is stored in every case, so a later return to D0 compares against it.
    powerState = newState;
}
