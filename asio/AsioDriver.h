// The ASIO driver object: the IASIO face that hosts drive, its COM identity (a
// non-delegating IUnknown, so that it can be aggregated), and the notification
// thread that turns each period of the kernel service into a buffer switch.
//
// Host threads and the notification thread meet here. The rules that keep a host
// from crashing the driver, and the driver from crashing the host:
// - A buffer switch runs only while `running`, and marks itself in progress under
//   m_StateMutex; stop() clears `running` and waits for a switch in progress to end
//   (never holding the mutex across the host's callback), so no switch reaches the
//   host after stop() returns. Called from inside the callback it cannot wait for
//   itself, and need not: the host is the switch then.
// - disposeBuffers and the final Release stop first, so the region and the host's
//   callbacks outlive every switch already running.
// - A final Release from inside the callback cannot wait for its own thread: the
//   thread then deletes the object when it leaves its loop.
#pragma once

#include "asio/AsioIO.h"
#include "asio/AsioInterface.h"
#include "asio/AsioSystem.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace asiokrv5 {

class AsioDriver final : public IASIO {
public:
    // A new object with no reference taken. `outer` is the aggregating object's
    // unknown, or null; COM callers get the object through NonDelegatingUnknown().
    static AsioDriver* Create(IUnknown* outer, AsioSystem& system);
    // The class table's creation function: the machine's own system.
    static IUnknown* CreateForFactory(IUnknown* outer);
    IUnknown* NonDelegatingUnknown() { return &m_Inner; }

    // IUnknown of the IASIO face: the outer unknown's.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    ASIOBool init(void* sysHandle) override;
    void getDriverName(char* name) override;
    long getDriverVersion() override;
    void getErrorMessage(char* string) override;
    ASIOError start() override;
    ASIOError stop() override;
    ASIOError getChannels(long* numInputChannels, long* numOutputChannels) override;
    ASIOError getLatencies(long* inputLatency, long* outputLatency) override;
    ASIOError getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getClockSources(ASIOClockSource* clocks, long* numSources) override;
    ASIOError setClockSource(long reference) override;
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                            ASIOCallbacks* callbacks) override;
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override;
    ASIOError future(long selector, void* opt) override;
    ASIOError outputReady() override;

    // The notification thread's body (public for its start routine).
    void InstanceThread();

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(AsioDriver& owner) : m_Owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        AsioDriver& m_Owner;
    };

    AsioDriver(IUnknown* outer, AsioSystem& system);
    ~AsioDriver();
    AsioDriver(const AsioDriver&) = delete;
    AsioDriver& operator=(const AsioDriver&) = delete;

    void FinalRelease();
    ASIOError Fail(unsigned errorId, ASIOError error);
    ASIOError FailStart();
    bool CheckBufferInfos(const ASIOBufferInfo* infos, long count);
    ASIOError SetUpChannels(ASIOBufferInfo* infos, long count);
    void FreeRegion();
    bool OnInstanceThread() const;

    void OnNotification(uint32_t count, uint32_t settingsPeriod);
    bool BeginSwitch();
    void EndSwitch();
    void updateBuffers();
    void bufferSwitch();
    void MonitorSettings();
    void SendHostMessage(long selector);

    // COM identity.
    Inner m_Inner;
    IUnknown* const m_Outer;
    std::atomic<ULONG> m_RefCount{0};
    AsioSystem& m_System;

    bool m_Active = false;
    bool m_Initialized = false;
    std::atomic<bool> m_Running{false};
    bool m_BuffersCreated = false;
    HANDLE m_ThreadExit;  // manual reset; clear while a notification thread lives
    ASIOTime m_TimeRecord{};
    bool m_TimeInfoMode = false;
    double m_SampleRate = 0;
    uint32_t m_SampleCounter = 0;
    uint32_t m_SamplePosition = 0;
    uint8_t* m_Region = nullptr;
    double m_LastSwitchTime = 0;
    long m_BufferIndex = 0;
    uint32_t m_LastBlockSetting = 0;
    uint32_t m_BlockSize = 0;
    uint32_t m_InputSectionBytes = 0;
    uint32_t m_OutputSectionBytes = 0;
    ASIOCallbacks* m_Callbacks = nullptr;
    AsioIO m_AsioIO;

    // The buffer-switch gate and the notification thread's handle.
    std::mutex m_StateMutex;
    std::condition_variable m_SwitchDone;
    bool m_SwitchInProgress = false;
    std::unique_ptr<NotifyLink> m_Notify;
    std::atomic<DWORD> m_InstanceThreadId{0};
    bool m_DeleteWhenThreadEnds = false;  // only the notification thread reads or sets it
};

} // namespace asiokrv5
