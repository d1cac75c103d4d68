// The host's side of streaming: the buffers it asks the driver for, the callbacks
// the driver calls, and what each run (createBuffers and start to stop and
// disposeBuffers) showed. The callbacks are plain C functions without a context,
// as the interface has them, so one session at a time is the driver's partner.
#pragma once

#include "tools/asiohost/InputCheck.h"
#include "tools/asiohost/LoadedDriver.h"
#include "tools/asiohost/TestSignals.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <cstdint>
#include <vector>

namespace asiohost {

// What one run showed.
struct RunResult {
    uint32_t block = 0;
    uint64_t switches = 0;
    uint64_t missed = 0;              // periods the sample position skipped
    uint64_t repeated = 0;            // switches that repeated the previous half or position
    uint64_t switchesAfterStop = 0;   // switches that began after stop returned
    std::vector<double> lateness;     // per switch after the first, in periods, against the one before
    double cpuSeconds = 0.0;          // of this process while it streamed
    double streamSeconds = 0.0;       // by the host's clock
};

// What the host's asioMessage was told, over the whole session.
struct MessageCounts {
    uint64_t resetRequests = 0;
    uint64_t resyncRequests = 0;
    uint64_t latencyChanges = 0;
    uint64_t rateChanges = 0;
    std::vector<int64_t> resetTimesMs;  // wall clock, milliseconds since 1970
};

class StreamSession {
public:
    enum class Event { None, Reset, Done, Stalled };

    StreamSession(const LoadedDriver& driver, bool timeInfo, long inputs, long outputs, const ToneSignal& tone,
                  InputCheck* inputCheck);
    ~StreamSession();
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    // createBuffers for every channel with `block` samples, then start. The run ends
    // by itself (Event::Done) once `frames` frames have been switched.
    void Start(uint32_t block, uint64_t frames, double sampleRate);
    // Waits up to `milliseconds` for a reset request, the end of the run or a stall.
    Event Wait(uint32_t milliseconds);
    // stop and disposeBuffers.
    RunResult Stop();

    uint64_t Switches() const { return switches_.load(); }
    MessageCounts Messages() const;
    bool ResetPending() const { return resetPending_.load(); }
    void ClearReset() { resetPending_ = false; }

private:
    static void BufferSwitch(long index, ASIOBool processNow);
    static ASIOTime* BufferSwitchTimeInfo(ASIOTime* time, long index, ASIOBool processNow);
    static void SampleRateDidChange(ASIOSampleRate rate);
    static long AsioMessage(long selector, long value, void* message, double* opt);

    void OnSwitch(long index, const ASIOTime* time);
    long OnMessage(long selector, long value);
    uint64_t SamplePosition(const ASIOTime* time) const;
    void CheckPosition(long index, uint64_t position);
    void FillOutputs(long index);
    void CheckInputs(long index);
    double ProcessCpuSeconds() const;

    static std::atomic<StreamSession*> active_;

    const LoadedDriver& driver_;
    const bool timeInfo_;
    const long inputs_;
    const long outputs_;
    const ToneSignal& tone_;
    InputCheck* inputCheck_;
    ASIOCallbacks callbacks_{};
    std::vector<ASIOBufferInfo> buffers_;  // inputs first
    HANDLE wake_;
    LARGE_INTEGER frequency_{};

    // The run.
    uint32_t block_ = 0;
    double sampleRate_ = 0.0;
    uint64_t framesWanted_ = 0;
    std::atomic<bool> accepting_{false};  // switches are expected
    std::atomic<bool> stopped_{false};    // stop has returned
    std::atomic<uint64_t> switches_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> resetPending_{false};
    uint64_t produced_ = 0;
    long lastIndex_ = -1;
    uint64_t lastPosition_ = 0;
    uint64_t missed_ = 0;
    uint64_t repeated_ = 0;
    std::atomic<uint64_t> afterStop_{0};
    std::vector<int64_t> switchTimes_;  // reserved before start; the switch never allocates
    size_t timesKept_ = 0;
    std::atomic<int64_t> lastSwitchTime_{0};
    double cpuAtStart_ = 0.0;
    int64_t startTime_ = 0;

    mutable std::mutex messagesMutex_;
    MessageCounts messages_;
};

} // namespace asiohost
