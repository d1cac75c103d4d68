// AsioDriver's streaming half: buffers, start and stop, the notification thread
// and the buffer switch.
#include "asio/AsioDriver.h"

#include "asio/AsioResource.h"
#include "asio/AsioTrace.h"
#include "asio/ComServer.h"
#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"

#include <algorithm>
#include <cstring>

namespace asiokrv5 {

namespace {

ASIOTimeStamp ToTimeStamp(double milliseconds)
{
    const auto nanoseconds = static_cast<uint64_t>(milliseconds * 1000000.0);
    return {static_cast<unsigned long>(nanoseconds >> 32), static_cast<unsigned long>(nanoseconds & 0xFFFFFFFFu)};
}

DWORD WINAPI InstanceThreadRoutine(void* driver)
{
    static_cast<AsioDriver*>(driver)->InstanceThread();
    // The thread holds the library loaded, so that a host releasing the object and
    // unloading the library cannot pull the code from under the thread's last steps.
    if (HMODULE module = DllModule()) {
        FreeLibraryAndExitThread(module, 0);
    }
    return 0;
}

HMODULE TakeModuleReference()
{
    HMODULE module = nullptr;
    if (DllModule() != nullptr) {
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCSTR>(&InstanceThreadRoutine), &module);
    }
    return module;
}

} // namespace

// ---- buffers -----------------------------------------------------------------------

bool AsioDriver::CheckBufferInfos(const ASIOBufferInfo* infos, long count)
{
    long inputs = 0;
    long outputs = 0;
    for (long i = 0; i < count; ++i) {
        const ASIOBufferInfo& info = infos[i];
        if (info.isInput) {
            ++inputs;
            if (info.channelNum < 0 || info.channelNum >= m_AsioIO.m_NumInputChannels) {
                AsioTrace("Asio createBuffers: channelNum >= m_AsioIO.m_NumInputChannels");
                return false;
            }
        } else {
            ++outputs;
            if (info.channelNum < 0 || info.channelNum >= m_AsioIO.m_NumOutputChannels) {
                AsioTrace("Asio createBuffers: channelNum >= m_AsioIO.m_NumOutputChannels");
                return false;
            }
        }
    }
    if (inputs > m_AsioIO.m_NumInputChannels || outputs > m_AsioIO.m_NumOutputChannels) {
        AsioTrace("Asio createBuffers: To many input or output channels");
        return false;
    }
    return true;
}

ASIOError AsioDriver::createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                    ASIOCallbacks* callbacks)
{
    if (!m_Active) {
        AsioTrace("Asio createBuffers: Asio not active");
        return ASE_NotPresent;
    }
    // New buffers under a running stream would pull the region from under its switches.
    if (m_Running) {
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_InvalidMode);
    }
    m_TimeRecord = ASIOTime{};
    ASIOSampleRate rate = 0;
    if (getSampleRate(&rate) == ASE_OK) {
        m_SampleRate = rate;
    }
    m_TimeRecord.timeInfo.sampleRate = m_SampleRate;

    m_Callbacks = callbacks;
    m_TimeInfoMode = false;
    if (callbacks != nullptr && callbacks->asioMessage != nullptr) {
        m_TimeInfoMode = callbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    }

    if (numChannels < 0 || (numChannels > 0 && bufferInfos == nullptr) ||
        !CheckBufferInfos(bufferInfos, numChannels)) {
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_InvalidParameter);
    }
    if (bufferSize <= 0 || static_cast<uint32_t>(bufferSize) > m_AsioIO.m_MaxBufSize) {
        AsioTrace("Asio createBuffers: bufferSize > m_AsioIO.m_MaxBufSize");
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_InvalidParameter);
    }

    const auto n = static_cast<uint32_t>(bufferSize);
    m_BuffersCreated = false;
    FreeRegion();
    m_InputSectionBytes = krv5::AsioTransferInputLength(n);
    m_OutputSectionBytes = krv5::AsioTransferOutputLength(n);
    m_Region = static_cast<uint8_t*>(HeapAlloc(m_AsioIO.m_Heap, HEAP_ZERO_MEMORY, krv5::AsioRegionBytes(n)));
    if (m_Region == nullptr) {
        AsioTraceValue("Asio createBuffers, No Memory for User Buffers (%d)", bufferSize);
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_HWMalfunction);
    }
    if (m_AsioIO.Set(ICEAPI_ASIO_SETBLOCKSIZE, n) != ICEAPI_REPLY_OK) {
        AsioTrace("Asio createBuffers: ICEAPI_ASIO_SETBLOCKSIZE failed");
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_HWMalfunction);
    }
    m_BlockSize = n;
    const ASIOError channels = SetUpChannels(bufferInfos, numChannels);
    if (channels != ASE_OK) {
        return channels;
    }
    m_BuffersCreated = true;
    return ASE_OK;
}

ASIOError AsioDriver::SetUpChannels(ASIOBufferInfo* infos, long count)
{
    const uint32_t n = m_BlockSize;
    for (long i = 0; i < count; ++i) {
        ASIOBufferInfo& info = infos[i];
        const auto channel = static_cast<uint32_t>(info.channelNum);
        const uint32_t code = info.isInput ? ICEAPI_ASIO_INIT_INPUTBUF : ICEAPI_ASIO_INIT_OUTPUTBUF;
        if (m_AsioIO.Set(code, channel) != ICEAPI_REPLY_OK) {
            AsioTrace(info.isInput ? "Asio createBuffers: ICEAPI_ASIO_INIT_INPUTBUF failed"
                                   : "Asio createBuffers: ICEAPI_ASIO_INIT_OUTPUTBUF failed");
            m_AsioIO.m_ErrorId = IDS_ASIO_INTERNAL_ERROR;
            disposeBuffers();
            return ASE_NoMemory;
        }
        for (uint32_t half = 0; half < 2; ++half) {
            const uint32_t offset = info.isInput ? krv5::AsioInputHalfOffset(n, channel, half)
                                                 : krv5::AsioOutputHalfOffset(n, channel, half);
            info.buffers[half] = m_Region + offset;
        }
    }
    return ASE_OK;
}

void AsioDriver::FreeRegion()
{
    if (m_Region != nullptr) {
        HeapFree(m_AsioIO.m_Heap, 0, m_Region);
        m_Region = nullptr;
    }
}

ASIOError AsioDriver::disposeBuffers()
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (m_Running) {
        stop();  // waits for a switch in progress, which still uses the region
    }
    m_BuffersCreated = false;
    m_Callbacks = nullptr;
    FreeRegion();
    return ASE_OK;
}

// ---- start and stop ---------------------------------------------------------------

bool AsioDriver::OnInstanceThread() const
{
    return m_InstanceThreadId.load() == GetCurrentThreadId();
}

ASIOError AsioDriver::FailStart()
{
    return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_HWMalfunction);
}

ASIOError AsioDriver::start()
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    // Started twice, or restarted from inside the callback, whose thread is still
    // the one that would have to end first.
    if (!m_BuffersCreated || m_ThreadExit == nullptr || m_Running || OnInstanceThread()) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_InvalidMode);
    }
    // A stream stopped a moment ago may still have its thread on the way out; two
    // threads would each send a notification request, and the service cancels both.
    WaitForSingleObject(m_ThreadExit, INFINITE);

    // Opened here rather than in the thread, so that a host learns of a stream that
    // would never switch instead of waiting for it; and before the engines start,
    // because the card's first period comes one block after START: opening a handle
    // (over the card host, a connection) in between would make the thread miss it.
    std::unique_ptr<NotifyLink> link = m_System.OpenNotify(m_AsioIO.m_DevicePath);
    if (!link) {
        AsioTrace("InstanceThread, couldn't connect to driver");
        return FailStart();
    }

    m_SampleCounter = 0;
    m_SamplePosition = 0;
    m_LastSwitchTime = 0;
    m_BufferIndex = 1;
    if (m_AsioIO.Get(ICEAPI_ASIO_PREPARE) != ICEAPI_REPLY_OK || m_AsioIO.Get(ICEAPI_ASIO_START) != ICEAPI_REPLY_OK) {
        return FailStart();
    }
    m_AsioIO.Transfer(m_Region, m_BlockSize);
    m_LastSwitchTime = m_System.Milliseconds();
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Notify = std::move(link);
    }
    // Cleared before the thread exists, so that a Release right after start waits for it.
    ResetEvent(m_ThreadExit);
    m_Running = true;
    const HMODULE moduleReference = TakeModuleReference();
    const HANDLE thread = CreateThread(nullptr, 0, &InstanceThreadRoutine, this, 0, nullptr);
    if (thread == nullptr) {
        m_Running = false;
        {
            std::lock_guard<std::mutex> lock(m_StateMutex);
            m_Notify.reset();
        }
        SetEvent(m_ThreadExit);
        if (moduleReference != nullptr) {
            FreeLibrary(moduleReference);
        }
        m_AsioIO.Get(ICEAPI_ASIO_STOP);
        return FailStart();
    }
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    CloseHandle(thread);
    return ASE_OK;
}

ASIOError AsioDriver::stop()
{
    AsioTrace("AsioDriver::stop");
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (!m_BuffersCreated || !m_Running) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_InvalidMode);
    }
    {
        std::unique_lock<std::mutex> lock(m_StateMutex);
        m_Running = false;
        if (m_Notify) {
            m_Notify->Interrupt();
        }
        if (!OnInstanceThread()) {
            m_SwitchDone.wait(lock, [this] { return !m_SwitchInProgress; });
        }
    }
    m_AsioIO.Get(ICEAPI_ASIO_STOP);
    return ASE_OK;
}

ASIOError AsioDriver::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (sPos == nullptr || tStamp == nullptr) {
        return ASE_InvalidParameter;
    }
    *sPos = {0, m_SamplePosition};
    *tStamp = ToTimeStamp(m_LastSwitchTime);
    return ASE_OK;
}

ASIOError AsioDriver::outputReady()
{
    AsioTrace("AsioDriver::outputReady");
    if (m_Running) {
        m_AsioIO.Set(ICEAPI_ASIO_SET_BUFFER_INDEX, static_cast<uint32_t>(m_BufferIndex));
        m_AsioIO.Transfer(m_Region, m_BlockSize);
    }
    return ASE_OK;
}

// ---- the notification thread ------------------------------------------------------

void AsioDriver::InstanceThread()
{
    m_InstanceThreadId = GetCurrentThreadId();
    // About half a second of notifications between looks at the block-size setting.
    const uint32_t settingsPeriod =
        std::max<uint32_t>(1, static_cast<uint32_t>(m_SampleRate) / (2 * std::max<uint32_t>(1, m_BlockSize)));
    AsioTrace("Starting InstanceThread");
    uint32_t count = 0;
    NotifyLink& notify = *m_Notify;
    NotifyResult result = notify.Send();
    while (result == NotifyResult::Pending || result == NotifyResult::CompletedAtOnce) {
        if (result == NotifyResult::CompletedAtOnce) {
            result = notify.Send();
            continue;
        }
        result = notify.Wait();
        if (result != NotifyResult::Completed || !m_Running) {
            break;  // nothing of this handle waits in the driver now
        }
        // The next request waits while the host's switch runs: a period that ends
        // before the switch is over completes it, and the next switch follows at once.
        result = notify.Send();
        OnNotification(count++, settingsPeriod);
    }
    if (result == NotifyResult::Failed) {
        AsioTrace("DeviceIoControl in AI Thread failed");
    }
    std::unique_ptr<NotifyLink> link;
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        link = std::move(m_Notify);
    }
    link.reset();
    AsioTrace("Exit thread");
    m_InstanceThreadId = 0;
    if (m_DeleteWhenThreadEnds) {
        delete this;
        return;
    }
    SetEvent(m_ThreadExit);  // the object may be gone from here on
}

void AsioDriver::OnNotification(uint32_t count, uint32_t settingsPeriod)
{
    if (!BeginSwitch()) {
        AsioTrace("updateBuffers failed, ASIO not active");
        return;
    }
    updateBuffers();
    if (count % settingsPeriod == 0) {
        MonitorSettings();
    }
    EndSwitch();
}

bool AsioDriver::BeginSwitch()
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    if (!m_Running) {
        return false;
    }
    m_SwitchInProgress = true;
    return true;
}

void AsioDriver::EndSwitch()
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    m_SwitchInProgress = false;
    m_SwitchDone.notify_all();
}

void AsioDriver::updateBuffers()
{
    if (!m_Running) {
        AsioTrace("updateBuffers failed, ASIO not active");
        return;
    }
    bufferSwitch();
}

void AsioDriver::bufferSwitch()
{
    AsioTrace("AsioDriver::bufferSwitch");
    if (!m_Running) {
        AsioTrace("bufferSwitch -  STRANGE we are not started");
        return;
    }
    m_SamplePosition = m_SampleCounter;
    m_BufferIndex = (m_BufferIndex + 1) % 2;
    ASIOCallbacks* const callbacks = m_Callbacks;
    if (callbacks != nullptr) {
        if (m_TimeInfoMode && callbacks->bufferSwitchTimeInfo != nullptr) {
            AsioTimeInfo& info = m_TimeRecord.timeInfo;
            info.flags = kSystemTimeValid | kSamplePositionValid | kSampleRateValid;
            info.systemTime = ToTimeStamp(m_LastSwitchTime);
            info.samplePosition = {0, m_SamplePosition};
            if (info.sampleRate != m_SampleRate) {
                info.flags |= kSampleRateChanged;
                info.sampleRate = m_SampleRate;
            }
            callbacks->bufferSwitchTimeInfo(&m_TimeRecord, m_BufferIndex, ASIOTrue);
        } else if (callbacks->bufferSwitch != nullptr) {
            callbacks->bufferSwitch(m_BufferIndex, ASIOTrue);
        }
    }
    m_LastSwitchTime = static_cast<double>(m_System.Milliseconds());
    m_SampleCounter += m_BlockSize;
}

void AsioDriver::MonitorSettings()
{
    if (!m_Active || !m_Initialized) {
        return;
    }
    const uint32_t setting = m_AsioIO.Get(ICEAPI_ASIO_GET_LATENCY);
    if (setting != m_LastBlockSetting) {
        m_LastBlockSetting = setting;
        AsioTraceValue("MonitorSettings -> New ASIO buffer Size = %d\n", static_cast<long>(setting));
        SendHostMessage(kAsioResetRequest);
    }
}

} // namespace asiokrv5
