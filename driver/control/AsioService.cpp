#include "driver/control/AsioService.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "driver/adapter/AdapterCommon.h"

namespace {

// One list for all cards; initialisation clears the entries a card cannot serve.
ULONG g_AsioLatencyList[krv5::kAsioLatencyCount] = {192,  256,  336,  512,  800,  1024,
                                                     1344, 1450, 1600, 1800, 2048, 2688};

constexpr ULONG DEFAULT_SETTING = 1024;

// Bytes per frame of the two engines (8 and 2 words); frames come in multiples of 4.
constexpr ULONG PLAYBACK_FRAME_BYTES = 32;
constexpr ULONG RECORD_FRAME_BYTES = 8;
constexpr ULONG FRAME_MULTIPLE = 4;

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

// ---- Session ---------------------------------------------------------------------

ASIO_RESULT CAsioService::Open(ULONG)
{
    // Streaming runs the wave miniport's DMA engines; without them there is nothing
    // a client could open.
    return Refused(STATUS_UNSUCCESSFUL, ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
}

ASIO_RESULT CAsioService::Close()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    Stop();
    ClearBuffers();
    open = 0;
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
    return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);  // never open without engines
}

ASIO_RESULT CAsioService::Stop()
{
    if (!IsOpen()) {
        return Replied(ICEAPI_REPLY_NOT_OPEN_OR_FAILED);
    }
    running = 0;
    CompleteNotify();
    return Replied(ICEAPI_REPLY_OK);
}

ASIO_RESULT CAsioService::SetBlockSize(ULONG samples)
{
    if (samples == 0 || samples > maxBlock) {
        return Refused(STATUS_INVALID_PARAMETER, ICEAPI_REPLY_BLOCKSIZE_REFUSED);
    }
    blockSize = samples;
    return Replied(ICEAPI_REPLY_OK);  // buffer halves are laid out when the engines exist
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

NTSTATUS CAsioService::Transfer(PUCHAR, ULONG)
{
    return STATUS_SUCCESS;  // nothing to copy while the service is not open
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
