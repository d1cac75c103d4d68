// CAsioService: the kernel side of ASIO streaming, one per adapter. The control
// device uses the first card's service. While a client has it open, it runs the
// wave miniport's multichannel playback and record engines as double buffers of N
// frames per half, completes the client's notification request once per record
// period, and copies one half of every enabled channel between the client's
// transfer region and the DMA buffers on request. It also keeps the ASIO latency
// list and the persisted block-size setting.
#pragma once

#include "platform/kernel/Wdm.h"

class CAdapterCommon;
class CMiniportWave;
class CSampleDmaChannel;

// The outcome of one ASIO request: the request's status and the reply word (or
// value) that goes back to the client.
struct ASIO_RESULT {
    NTSTATUS status;
    ULONG reply;
};

class CAsioService
{
public:
    explicit CAsioService(CAdapterCommon* adapter);

    // From the wave miniport's initialisation, once its DMA channels exist: the
    // service streams through its channels 0 (playback) and 2 (record) and takes its
    // block-size limits from their buffers.
    void Init(CMiniportWave* miniport);
    // The miniport goes away: an open service is closed and forgets its channels.
    void Detach(CMiniportWave* miniport);

    // The block sizes the wave miniport's DMA buffers allow, from the allocated sizes
    // of its multichannel playback and record buffers (bytes): sets the maximum and
    // current block size, clears the latency-list entries above the maximum and
    // brings the setting down to the largest entry left (0 when none is left).
    void SetBufferLimits(ULONG playbackBufferBytes, ULONG recordBufferBytes);

    bool IsOpen() const { return open != 0; }
    // The engines stream and the client has not come back from its last period yet:
    // no notification request waits, or the period that woke it has had no transfer
    // (the client sends its next request before it runs the period's switch).
    bool AwaitsClient() const;

    // The persisted block-size setting (samples; 0 means 1024).
    ULONG GetSetting() const { return setting; }
    void RestoreSetting(ULONG samples) { setting = samples; }

    // `client` is the handle that opens the service: when it closes while the
    // service is still open, the service closes with it.
    ASIO_RESULT Open(ULONG value, PFILE_OBJECT client);
    // The last handle of a file object closed (cleanup).
    void ClientClosed(PFILE_OBJECT client);
    ASIO_RESULT Close();
    ASIO_RESULT Prepare();
    ASIO_RESULT SetBufferIndex(ULONG value);
    ASIO_RESULT Start();
    ASIO_RESULT Stop();
    ASIO_RESULT SetBlockSize(ULONG samples);
    ASIO_RESULT InitInputBuffer(ULONG channel);
    ASIO_RESULT InitOutputBuffer(ULONG channel);
    ASIO_RESULT ClearBuffers();
    ASIO_RESULT SetSampleRate(ULONG hz);
    ASIO_RESULT CanSampleRate(ULONG hz);
    ASIO_RESULT ResetClock();
    ASIO_RESULT GetSampleRate();
    ASIO_RESULT GetMinBlockSize();
    ASIO_RESULT GetMaxBlockSize();
    ASIO_RESULT GetLatency();
    NTSTATUS SetLatency(ULONG samples);
    // Writes min(count, ...) entries of the list, zeros past its end.
    void GetLatencyList(PULONG entries, ULONG count);
    // Holds the notification request until the next period or STOP, or completes it
    // cancelled at once (already cancelled, or another one waits); returns STATUS_PENDING.
    NTSTATUS WaitNotify(PIRP irp);
    // Copies one half of every enabled channel between the caller's region and the
    // DMA buffers. region is the caller's own pointer: it is probed first, and a
    // region that is not the caller's writable memory is refused, nothing copied.
    NTSTATUS Transfer(PUCHAR region, ULONG inputLength);
    // A period passed (or the stream stopped): completes the waiting request.
    void CompleteNotify();
    // The adapter goes away: a request still waiting ends cancelled.
    void Shutdown();

private:
    struct TRANSFER_JOB;

    static VOID CancelWaitingRequest(PDEVICE_OBJECT deviceObject, PIRP irp);
    static NTSTATUS CopyHalves(PVOID job);

    bool HasEngines() const { return playbackChannel != nullptr && recordChannel != nullptr; }
    ASIO_RESULT LayOutBuffers();
    void StopEngines();
    void ReleaseRecordEngine();
    bool WaitForRecordEngine(ULONG counterBefore);
    ULONG EngineCounter(ULONG lengthRegister);
    void CopyOutputs(PUCHAR outputs, ULONG half);
    void CopyInputs(PUCHAR inputs, ULONG half);

    CAdapterCommon* adapter;
    CMiniportWave* waveMiniport = nullptr;
    CSampleDmaChannel* playbackChannel = nullptr;
    CSampleDmaChannel* recordChannel = nullptr;
    UCHAR open = 0;
    UCHAR running = 0;
    PFILE_OBJECT ownerFile = nullptr;  // the handle that opened the service
    UCHAR outputCopy[8] = {};
    UCHAR inputCopy[2] = {};
    ULONG maxBlock = 0;
    ULONG blockSize = 0;
    ULONG setting = 0;
    ULONG transferHalf = 0;
    // A notification was completed and no transfer has followed it yet.
    UCHAR periodUnanswered = 0;
    // The DMA buffers' halves, laid out for layoutBlock frames per half (0: not laid
    // out; START and TRANSFER need them).
    ULONG layoutBlock = 0;
    ULONG playbackWords = 0;
    ULONG recordWords = 0;
    PULONG playbackHalves[2] = {};
    PULONG recordHalves[2] = {};
    PIRP volatile waitingRequest = nullptr;
};
