#include "driver/control/AsioService.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "driver/adapter/AdapterCommon.h"
#include "driver/hardware/Envy24Registers.h"
#include "driver/wave/MiniportWave.h"

namespace {

// One list for all cards; initialisation clears the entries a card cannot serve.
ULONG g_AsioLatencyList[krv5::kAsioLatencyCount] = {192,  256,  336,  512,  800,  1024,
                                                     1344, 1450, 1600, 1800, 2048, 2688};

constexpr ULONG DEFAULT_SETTING = 1024;

// Bytes per frame of the two engines (8 and 2 words); frames come in multiples of 4.
constexpr ULONG PLAYBACK_FRAME_BYTES = 32;
constexpr ULONG RECORD_FRAME_BYTES = 8;
constexpr ULONG FRAME_MULTIPLE = 4;
constexpr ULONG PLAYBACK_FRAME_WORDS = 8;
constexpr ULONG RECORD_FRAME_WORDS = 2;

// Value of M+0x19 for eight playback channels.
constexpr UCHAR CHANNEL_COUNT_8 = 0;
// Written to the DMA interrupt mask before the engines start.
constexpr UCHAR START_INTERRUPT_MASK = 1;
// Stream indexes the engines start under, which mark them as running for the rate
// measurement.
constexpr LONG PLAYBACK_STREAM = 0;
constexpr LONG RECORD_STREAM = 1;

// START waits for the record engine to move. It moves on the first sample clock,
// so 100 ms is many clocks at any rate; an engine still standing then has no clock
// (an S/PDIF input without signal is the master).
constexpr ULONG START_WAIT_POLLS = 100;
constexpr LONGLONG START_WAIT_POLL = -10'000; // 1 ms, relative, 100 ns units

// A length register that has just wrapped reads 0xFFFF.
constexpr ULONG COUNTER_WRAPPED = 0xFFFF;

constexpr ASIO_RESULT Replied(ULONG reply) { return {STATUS_SUCCESS, reply}; }
constexpr ASIO_RESULT Refused(NTSTATUS status, ULONG reply) { return {status, reply}; }

bool IsListEntry(ULONG samples)
{
    for (ULONG entry : g_AsioLatencyList) {
        if (entry != 0 && entry == samples) {
            return true;
        }
    }
    return false;
}

void CompleteCancelled(PIRP irp)
{
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

} // namespace

CAsioService::CAsioService(CAdapterCommon* owner) : adapter(owner) {}

// ---- Limits ------------------------------------------------------------------------

void CAsioService::SetBufferLimits(ULONG playbackBufferBytes, ULONG recordBufferBytes)
{
    if (setting == 0) {
        setting = DEFAULT_SETTING;
    }
    const ULONG playbackFrames = playbackBufferBytes / PLAYBACK_FRAME_BYTES / FRAME_MULTIPLE * FRAME_MULTIPLE;
    const ULONG recordFrames = recordBufferBytes / RECORD_FRAME_BYTES / FRAME_MULTIPLE * FRAME_MULTIPLE;
    // Two halves of N frames each.
    maxBlock = (playbackFrames < recordFrames ? playbackFrames : recordFrames) / 2;
    blockSize = maxBlock;

    // Cleared entries stay at the end of the list; another card may have cleared
    // some already.
    ULONG largest = 0;
    for (ULONG i = krv5::kAsioLatencyCount; i-- > 0;) {
        if (g_AsioLatencyList[i] != 0 && g_AsioLatencyList[i] <= maxBlock) {
            largest = g_AsioLatencyList[i];
            break;
        }
        g_AsioLatencyList[i] = 0;
    }
    if (setting > largest) {
        setting = largest;
        blockSize = largest;
    }
}

// ---- Engines ------------------------------------------------------------------------

namespace {

ULONG BufferBytes(CSampleDmaChannel* channel) { return channel ? channel->AllocatedHardwareBytes() : 0; }

} // namespace

void CAsioService::Init(CMiniportWave* miniport)
{
    waveMiniport = miniport;
    playbackChannel = miniport->GetDmaChannel(WAVE_SLOT_MULTICHANNEL);
    recordChannel = miniport->GetDmaChannel(WAVE_SLOT_RECORD);
    layoutBlock = 0;
    SetBufferLimits(BufferBytes(playbackChannel), BufferBytes(recordChannel));
}

void CAsioService::Detach(CMiniportWave* miniport)
{
    if (miniport != waveMiniport) {
        return;
    }
    Close();
    waveMiniport = nullptr;
    playbackChannel = nullptr;
    recordChannel = nullptr;
    layoutBlock = 0;
}

// The halves of both DMA buffers for the current block size N; clears the copy
// flags and silences the playback buffer.
ASIO_RESULT CAsioService::LayOutBuffers()
{
    const ULONG n = blockSize;
    layoutBlock = 0;
    playbackWords = 2 * PLAYBACK_FRAME_WORDS * n;
    recordWords = 2 * RECORD_FRAME_WORDS * n;
    RtlZeroMemory(outputCopy, sizeof outputCopy);
    RtlZeroMemory(inputCopy, sizeof inputCopy);
    // Both halves must fit; the maximum block already sees to that, but the
    // buffers are another object's.
    if (BufferBytes(playbackChannel) < playbackWords * sizeof(ULONG) ||
        BufferBytes(recordChannel) < recordWords * sizeof(ULONG)) {
        return Refused(STATUS_UNSUCCESSFUL, ICEAPI_REPLY_BLOCKSIZE_REFUSED);
    }
    const auto playback = static_cast<PULONG>(playbackChannel->SystemAddress());
    playbackHalves[0] = playback;
    playbackHalves[1] = playback + PLAYBACK_FRAME_WORDS * n;
    const auto record = static_cast<PULONG>(recordChannel->SystemAddress());
    recordHalves[0] = record;
    recordHalves[1] = record + RECORD_FRAME_WORDS * n;
    RtlZeroMemory(playback, playbackWords * sizeof(ULONG));
    layoutBlock = n;
    return Replied(ICEAPI_REPLY_OK);
}

void CAsioService::StopEngines()
{
    CHardware* hardware = adapter->GetHardware();
    hardware->StopDma(DMA_MULTICHANNEL_PLAY, DMA_NO_PARTNER, PLAYBACK_STREAM);
    hardware->StopDma(DMA_RECORD, DMA_NO_PARTNER, RECORD_STREAM);
}

// A rate-measuring window of the system thread may run the record engine on its
// own (no stream marks it running). Started over it, our StartDma would find the
// engine running and change nothing, and the window's end would stop it under us.
void CAsioService::ReleaseRecordEngine()
{
    CHardware* hardware = adapter->GetHardware();
    if (!hardware->recordRunning && (hardware->ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1) & DMA_RECORD)) {
        hardware->StopDma(DMA_RECORD, DMA_NO_PARTNER, DMA_NO_STREAM);
    }
}

// True once the record position counter has moved from counterBefore.
bool CAsioService::WaitForRecordEngine(ULONG counterBefore)
{
    CHardware* hardware = adapter->GetHardware();
    for (ULONG poll = 0;; ++poll) {
        if (hardware->ReadRegister(MULTITRACK_BLOCK, MT_REC_LENGTH, 2) != counterBefore) {
            return true;
        }
        if (poll == START_WAIT_POLLS) {
            return false;
        }
        LARGE_INTEGER interval;
        interval.QuadPart = START_WAIT_POLL;
        KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }
}

// Words the engine has still to move in its current pass.
ULONG CAsioService::EngineCounter(ULONG lengthRegister)
{
    const ULONG value = adapter->GetHardware()->ReadRegister(MULTITRACK_BLOCK, lengthRegister, 2);
    return value == COUNTER_WRAPPED ? 0 : value + 1;
}

// ---- Session ---------------------------------------------------------------------

ASIO_RESULT CAsioService::Open(ULONG value, PFILE_OBJECT client)
{
    // Streaming runs the wave miniport's DMA engines; without them there is nothing
    // a client could open.
    if (!HasEngines()) {
        return Refused(STATUS_UNSUCCESSFUL, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    const UCHAR flag = static_cast<UCHAR>(value & 0xFF);
    if (flag == 0) {
        // An open flag of 0 ends the session: engines left running with nobody
        // owning them would play on under the wave streams.
        Close();
        return Replied(ICEAPI_REPLY_OK);
    }
    // A wave stream on either channel owns its buffer and engine.
    if (!IsOpen() &&
        (waveMiniport->HasStream(WAVE_SLOT_MULTICHANNEL) || waveMiniport->HasStream(WAVE_SLOT_RECORD))) {
        return Refused(STATUS_DEVICE_BUSY, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    open = flag;
    ownerFile = client;
    adapter->GetHardware()->asioActive = flag;
    return Replied(ICEAPI_REPLY_OK);
}

bool CAsioService::AwaitsClient() const
{
    return IsOpen() && running && adapter->GetHardware()->recordRunning &&
           (waitingRequest == nullptr || periodUnanswered != 0);
}

void CAsioService::ClientClosed(PFILE_OBJECT client)
{
    // A client that went away without CLOSE (a host process that died) would leave
    // the engines running and the wave streams refused for good.
    if (IsOpen() && client != nullptr && ownerFile == client) {
        Close();
    }
}

ASIO_RESULT CAsioService::Close()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    Stop();
    ClearBuffers();
    open = 0;
    ownerFile = nullptr;
    adapter->GetHardware()->asioActive = FALSE;
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::Prepare()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    running = 1;
    transferHalf = 0;
    periodUnanswered = 0;
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::SetBufferIndex(ULONG value)
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    // The host has just processed `value`; the next transfer fills the other half.
    transferHalf = value == 0 ? 1 : 0;
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::Start()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    if (layoutBlock == 0) {
        return Refused(STATUS_INVALID_DEVICE_STATE, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    CHardware* hardware = adapter->GetHardware();
    const ULONG n = layoutBlock;
    ReleaseRecordEngine();

    adapter->Lock();
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_CHANNEL_COUNT, CHANNEL_COUNT_8, 1);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ADDRESS, playbackChannel->PhysicalAddress().u.LowPart, 4);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_LENGTH, playbackWords - 1, 2);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_PERIOD, PLAYBACK_FRAME_WORDS * n - 1, 2);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ZERO_1, 0, 1);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ZERO_2, 0, 1);
    adapter->Unlock();

    adapter->Lock();
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_REC_ADDRESS, recordChannel->PhysicalAddress().u.LowPart, 4);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_REC_LENGTH, recordWords - 1, 2);
    hardware->WriteRegister(MULTITRACK_BLOCK, MT_REC_PERIOD, RECORD_FRAME_WORDS * n - 1, 2);
    // The rate measurement counts this buffer's frames.
    hardware->recordBufferBytes = recordWords * sizeof(ULONG);
    adapter->Unlock();

    hardware->WriteRegister(MULTITRACK_BLOCK, MT_INT_MASK, START_INTERRUPT_MASK, 1);
    const ULONG counterBefore = hardware->ReadRegister(MULTITRACK_BLOCK, MT_REC_LENGTH, 2);
    // Both engines in one start: started one after the other they may begin on
    // different sample clocks (many, in the card host of a loaded machine), and the
    // halves that the transfer chooses by the playback counter then miss the record
    // period by as much. Only the record engine interrupts: one period every N frames.
    hardware->StartDma(DMA_MULTICHANNEL_PLAY | DMA_RECORD, DMA_NO_PARTNER, RECORD_STREAM, TRUE);
    if (!WaitForRecordEngine(counterBefore)) {
        // No clock: the client is told, and nothing is left running behind it.
        StopEngines();
        return Refused(STATUS_IO_TIMEOUT, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::Stop()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    StopEngines();
    running = 0;
    CompleteNotify();
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::SetBlockSize(ULONG samples)
{
    if (samples == 0 || samples > maxBlock) {
        return Refused(STATUS_INVALID_PARAMETER, ICEAPI_REPLY_BLOCKSIZE_REFUSED);
    }
    // The engines run on the halves they were given; new halves would have the
    // copies miss them.
    if (IsOpen() && running) {
        return Refused(STATUS_INVALID_DEVICE_STATE, ICEAPI_REPLY_BLOCKSIZE_REFUSED);
    }
    blockSize = samples;
    if (!IsOpen()) {
        // Halves of another size no longer fit; the next open lays them out again.
        if (samples != layoutBlock) {
            layoutBlock = 0;
        }
        return Replied(ICEAPI_REPLY_OK);
    }
    return LayOutBuffers();
}

ASIO_RESULT CAsioService::InitInputBuffer(ULONG channel)
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_BUFFER_REFUSED);
    }
    if (channel >= krv5::kAsioInputChannels) {
        return Refused(STATUS_INVALID_PARAMETER, ICEAPI_REPLY_BUFFER_REFUSED);
    }
    inputCopy[channel] = 1;
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::InitOutputBuffer(ULONG channel)
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_BUFFER_REFUSED);
    }
    if (channel >= krv5::kAsioOutputChannels) {
        return Refused(STATUS_INVALID_PARAMETER, ICEAPI_REPLY_BUFFER_REFUSED);
    }
    outputCopy[channel] = 1;
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::ClearBuffers()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_BUFFER_REFUSED);
    }
    RtlZeroMemory(outputCopy, sizeof outputCopy);
    RtlZeroMemory(inputCopy, sizeof inputCopy);
    return Replied(ICEAPI_REPLY_OK);
}

// ---- Clock -------------------------------------------------------------------------

ASIO_RESULT CAsioService::SetSampleRate(ULONG hz)
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    CHardware* hardware = adapter->GetHardware();
    if (hardware->clockSource != CLOCK_INTERNAL) {
        return Refused(STATUS_UNSUCCESSFUL, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    const NTSTATUS status = hardware->SetSampleRate(hz);
    if (!NT_SUCCESS(status)) {
        return Refused(status, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::CanSampleRate(ULONG hz)
{
    const CHardware* hardware = adapter->GetHardware();
    const bool accepted = hardware->clockSource != CLOCK_INTERNAL ? hz == hardware->externalRate
                                                     : NT_SUCCESS(hardware->IsSupportedSampleRate(hz));
    return accepted ? Replied(ICEAPI_REPLY_OK) : Refused(STATUS_INVALID_PARAMETER, ICEAPI_REPLY_RATE_REFUSED);
}

ASIO_RESULT CAsioService::ResetClock()
{
    // Only the stored choice: the clock hardware is left as it is.
    adapter->GetHardware()->clockSource = 0;
    return Replied(1);
}

ASIO_RESULT CAsioService::GetSampleRate() { return Replied(adapter->GetHardware()->currentRate); }

// ---- Block sizes --------------------------------------------------------------------

ASIO_RESULT CAsioService::GetMinBlockSize() { return Replied(g_AsioLatencyList[0]); }

ASIO_RESULT CAsioService::GetMaxBlockSize() { return Replied(maxBlock); }

ASIO_RESULT CAsioService::GetLatency()
{
    if (setting == 0) {
        setting = DEFAULT_SETTING;
    }
    return Replied(setting);
}

NTSTATUS CAsioService::SetLatency(ULONG samples)
{
    if (!IsListEntry(samples)) {
        return STATUS_UNSUCCESSFUL;
    }
    setting = samples;
    adapter->MarkSettingsDirty();
    return STATUS_SUCCESS;
}

void CAsioService::GetLatencyList(PULONG entries, ULONG count)
{
    for (ULONG i = 0; i < count; ++i) {
        entries[i] = i < krv5::kAsioLatencyCount ? g_AsioLatencyList[i] : 0;
    }
}

// ---- Streaming ---------------------------------------------------------------------

struct CAsioService::TRANSFER_JOB {
    CAsioService* service;
    PUCHAR region;
    ULONG inputLength;
    ULONG half;
};

NTSTATUS CAsioService::Transfer(PUCHAR region, ULONG inputLength)
{
    if (!IsOpen()) {
        return STATUS_SUCCESS; // nothing to copy while the service is not open
    }
    const ULONG n = layoutBlock;
    if (n == 0) {
        return STATUS_INVALID_DEVICE_STATE;
    }
    // The outputs follow the first section, whose length the caller gives: the
    // probe covers what the copies reach, B + 144 N for the usual 16 N and more for
    // a longer input length.
    const ULONGLONG layoutEnd = ULONGLONG(144) * n;
    const ULONGLONG outputsEnd = ULONGLONG(inputLength & ~3UL) + ULONGLONG(128) * n;
    const ULONGLONG reach = layoutEnd > outputsEnd ? layoutEnd : outputsEnd;
    TRANSFER_JOB job = {this, region, inputLength, transferHalf};
    const NTSTATUS status = ProbeForWriteGuarded(region, SIZE_T(reach), sizeof(ULONG), CopyHalves, &job);
    periodUnanswered = 0;  // after the copy, which the period's end must not overtake
    return status;
}

NTSTATUS CAsioService::CopyHalves(PVOID context)
{
    const TRANSFER_JOB& job = *static_cast<const TRANSFER_JOB*>(context);
    CAsioService& service = *job.service;
    const ULONG n = service.layoutBlock;
    service.CopyOutputs(job.region + (job.inputLength & ~3UL) + 64 * n, job.half);
    service.CopyInputs(job.region + 16 * n, job.half);
    return STATUS_SUCCESS;
}

// Into the playback half the engine is not playing: with at most one half's words
// left in its pass it plays the second half. Exactly one half left is the moment
// of the period interrupt, when the first half has just been played.
void CAsioService::CopyOutputs(PUCHAR outputs, ULONG half)
{
    const ULONG n = layoutBlock;
    const ULONG left = EngineCounter(MT_PLAY_LENGTH) & ~(PLAYBACK_FRAME_WORDS - 1);
    const PULONG target = left <= PLAYBACK_FRAME_WORDS * n ? playbackHalves[0] : playbackHalves[1];
    for (ULONG k = 0; k < krv5::kAsioOutputChannels; ++k) {
        if (!outputCopy[k]) {
            continue;
        }
        const auto host = reinterpret_cast<const ULONG*>(outputs + 8 * n * k + 4 * n * half);
        for (ULONG j = 0; j < n; ++j) {
            target[PLAYBACK_FRAME_WORDS * j + k] = host[j];
        }
    }
}

// From the record half the engine has filled last (the same boundary rule).
void CAsioService::CopyInputs(PUCHAR inputs, ULONG half)
{
    const ULONG n = layoutBlock;
    const ULONG left = EngineCounter(MT_REC_LENGTH) & ~(RECORD_FRAME_WORDS - 1);
    const ULONG* source = left <= RECORD_FRAME_WORDS * n ? recordHalves[0] : recordHalves[1];
    for (ULONG k = 0; k < krv5::kAsioInputChannels; ++k) {
        if (!inputCopy[k]) {
            continue;
        }
        const auto host = reinterpret_cast<PULONG>(inputs + 8 * n * k + 4 * n * half);
        for (ULONG j = 0; j < n; ++j) {
            host[j] = source[RECORD_FRAME_WORDS * j + k];
        }
    }
}

NTSTATUS CAsioService::WaitNotify(PIRP irp)
{
    irp->Tail.Overlay.DriverContext[0] = this;
    IoMarkIrpPending(irp);
    // The cancel lock orders this against IoCancelIrp: a cancel either came first
    // (Cancel set, no routine ran) or comes once the request is in the slot, where its
    // routine finds it. Stored after its routine found the slot empty, a completed
    // request would stay in the slot.
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    if (irp->Cancel) {
        IoReleaseCancelSpinLock(irql);
        CompleteCancelled(irp);
        return STATUS_PENDING;
    }
    // Set before the request becomes visible, so that CompleteNotify can claim it.
    IoSetCancelRoutine(irp, CancelWaitingRequest);
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&waitingRequest), irp, nullptr) ==
        nullptr) {
        IoReleaseCancelSpinLock(irql);
        return STATUS_PENDING;
    }
    // One already waits: a client that asks twice has lost track, so both end.
    PIRP previous = static_cast<PIRP>(
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&waitingRequest), nullptr));
    const bool ownsPrevious = previous != nullptr && IoSetCancelRoutine(previous, nullptr) != nullptr;
    IoSetCancelRoutine(irp, nullptr);
    IoReleaseCancelSpinLock(irql);
    if (ownsPrevious) {
        CompleteCancelled(previous);
    }
    CompleteCancelled(irp);
    return STATUS_PENDING;
}

void CAsioService::CompleteNotify()
{
    PIRP irp = static_cast<PIRP>(
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&waitingRequest), nullptr));
    // A request whose cancel routine already runs belongs to that routine.
    if (irp == nullptr || IoSetCancelRoutine(irp, nullptr) == nullptr) {
        return;
    }
    periodUnanswered = 1;
    irp->IoStatus.Status = STATUS_SUCCESS;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_SOUND_INCREMENT);
}

void CAsioService::Shutdown()
{
    PIRP irp = static_cast<PIRP>(
        InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&waitingRequest), nullptr));
    if (irp != nullptr && IoSetCancelRoutine(irp, nullptr) != nullptr) {
        CompleteCancelled(irp);
    }
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    IoReleaseCancelSpinLock(irql);
}

VOID CAsioService::CancelWaitingRequest(PDEVICE_OBJECT, PIRP irp)
{
    // The slot is cleared under the cancel lock, so that Shutdown, which passes
    // through that lock, knows no cancel routine touches the service any more.
    auto* service = static_cast<CAsioService*>(irp->Tail.Overlay.DriverContext[0]);
    InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&service->waitingRequest), nullptr, irp);
    IoReleaseCancelSpinLock(irp->CancelIrql);
    CompleteCancelled(irp);
}
