// CAsioService: the kernel side of ASIO streaming, one per adapter. The control
// device uses the first card's service. It keeps the ASIO latency list and the
// persisted block-size setting; streaming itself needs the wave miniport's DMA
// channels, and until those exist the service cannot be opened.
#pragma once

#include "platform/kernel/Wdm.h"

class CAdapterCommon;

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

    // The block sizes the wave miniport's DMA buffers allow, from the allocated sizes
    // of its multichannel playback and record buffers (bytes): sets the maximum and
    // current block size, clears the latency-list entries above the maximum and
    // brings the setting down to the largest entry left (0 when none is left).
    void SetBufferLimits(ULONG playbackBufferBytes, ULONG recordBufferBytes);

    bool IsOpen() const { return open != 0; }

    // The persisted block-size setting (samples; 0 means 1024).
    ULONG GetSetting() const { return setting; }
    void RestoreSetting(ULONG samples) { setting = samples; }

    ASIO_RESULT Open(ULONG value);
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
    NTSTATUS Transfer(PUCHAR region, ULONG inputLength);
    // A period passed (or the stream stopped): completes the waiting request.
    void CompleteNotify();
    // The adapter goes away: a request still waiting ends cancelled.
    void Shutdown();

private:
    static VOID CancelWaitingRequest(PDEVICE_OBJECT deviceObject, PIRP irp);

    CAdapterCommon* adapter;
    UCHAR open = 0;
    UCHAR running = 0;
    UCHAR outputCopy[8] = {};
    UCHAR inputCopy[2] = {};
    ULONG maxBlock = 0;
    ULONG blockSize = 0;
    ULONG setting = 0;
    ULONG transferHalf = 0;
    PIRP volatile waitingRequest = nullptr;
};
