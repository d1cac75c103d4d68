/*
 * A COM-aggregatable ASIO driver object. Inner owns the non-delegating identity and the reference
 * count. The public IUnknown methods forward to m_Outer, which is the object's own Inner when
 * nothing aggregates it. Configuration calls go through m_AsioIO, which sends Get/Set codes to the
 * control device. Most queries need a successful init (m_Active) first. Failures store a string
 * resource id that getErrorMessage later loads. The last Release stops, disposes and closes, then
 * deletes the object, or leaves the delete to the instance thread when the release comes from that
 * thread.
 */
#include "asio/AsioDriver.h"

#include "asio/AsioResource.h"
#include "asio/AsioTrace.h"
#include "asio/ComServer.h"
#include "asio/WindowsSystem.h"
#include "asio/panel/ControlPanelLauncher.h"
#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace asiokrv5 {

namespace {

constexpr long kDriverVersion = 2;
constexpr long kBufferGranularity = 4;
// Below this the card reports no usable rate (1: an unknown external rate).
constexpr uint32_t kLowestRate = 5000;
constexpr size_t kErrorTextBytes = 124;  // what ASIO guarantees the host's buffer holds
constexpr char kClockName[] = "Vantrel Clock";

// A rate as the kernel service takes it: whole hertz. False for no rate at all.
bool ToWholeHertz(ASIOSampleRate rate, uint32_t* hertz)
{
    if (!(rate >= 1.0 && rate < 4294967296.0)) {  // also refuses NaN
        return false;
    }
    *hertz = static_cast<uint32_t>(rate);
    return true;
}

} // namespace

// ---- COM identity -----------------------------------------------------------------

AsioDriver* AsioDriver::Create(IUnknown* outer, AsioSystem& system)
{
    // With nothrow, a failed allocation yields null instead of an exception, and CreateForFactory
    // passes that null on.
    return new (std::nothrow) AsioDriver(outer, system);
}

IUnknown* AsioDriver::CreateForFactory(IUnknown* outer)
{
    AsioDriver* driver = Create(outer, WindowsSystem::Instance());
    // The factory receives the non-delegating IUnknown, as COM aggregation requires: only that
    // interface controls the object's own lifetime.
    return driver != nullptr ? driver->NonDelegatingUnknown() : nullptr;
}

// m_Outer is set to the object's own Inner when there is no outer object. The exit event is
// manual-reset and starts signalled, so FinalRelease's wait returns at once unless something has
// reset it.
AsioDriver::AsioDriver(IUnknown* outer, AsioSystem& system)
    : m_Inner(*this),
      m_Outer(outer != nullptr ? outer : &m_Inner),
      m_System(system),
      m_ThreadExit(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
      m_AsioIO(system)
{
    ObjectCreated();
}

AsioDriver::~AsioDriver()
{
    FreeRegion();
    if (m_ThreadExit != nullptr) {
        CloseHandle(m_ThreadExit);
    }
    ObjectDestroyed();
}

STDMETHODIMP AsioDriver::Inner::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr) {
        return E_POINTER;
    }
    // Asking for the driver class id hands out IASIO. The device path is built at that moment from
    // the user-path format, and snprintf bounds it to the size of m_DevicePath.
    if (IsEqualIID(iid, CLSID_AsioKRV5)) {
        char path[sizeof m_Owner.m_AsioIO.m_DevicePath];
        std::snprintf(path, sizeof path, krv5::kControlDeviceUserPathFormat, krv5::kControlDeviceName);
        m_Owner.m_AsioIO.SetDevicePath(path);
        *out = static_cast<IASIO*>(&m_Owner);
    } else if (IsEqualIID(iid, IID_IUnknown)) {
        *out = this;
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // For IASIO this AddRef goes through m_Outer; for IUnknown it goes straight to Inner.
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) AsioDriver::Inner::AddRef()
{
    return std::max<ULONG>(1, ++m_Owner.m_RefCount);
}

STDMETHODIMP_(ULONG) AsioDriver::Inner::Release()
{
    // Returns the local copy because FinalRelease may have deleted the owner, so no member may be
    // read afterwards.
    const ULONG left = --m_Owner.m_RefCount;
    if (left == 0) {
        m_Owner.FinalRelease();  // the object is gone after this
    }
    return left;
}

STDMETHODIMP AsioDriver::QueryInterface(REFIID iid, void** out)
{
    return m_Outer->QueryInterface(iid, out);
}

STDMETHODIMP_(ULONG) AsioDriver::AddRef()
{
    return m_Outer->AddRef();
}

STDMETHODIMP_(ULONG) AsioDriver::Release()
{
    return m_Outer->Release();
}

void AsioDriver::FinalRelease()
{
    // Teardown runs stop, then buffer disposal, then close, so nothing runs on buffers or a device
    // already released.
    if (m_Running) {
        stop();
    }
    if (m_BuffersCreated) {
        disposeBuffers();
    }
    m_AsioIO.Close();
    m_Initialized = false;
    m_Active = false;
    // When the release comes from the driver's own thread, deletion is left to that thread's end,
    // because the thread cannot wait on its own exit event.
    if (OnInstanceThread()) {
        m_DeleteWhenThreadEnds = true;  // the host released us from its callback
        return;
    }
    WaitForSingleObject(m_ThreadExit, INFINITE);
    delete this;
}

// ---- configuration ----------------------------------------------------------------

ASIOError AsioDriver::Fail(unsigned errorId, ASIOError error)
{
    // Stores the id for getErrorMessage and passes the ASIO error through unchanged.
    m_AsioIO.m_ErrorId = errorId;
    return error;
}

ASIOBool AsioDriver::init(void*)
{
    // A second init repeats FinalRelease's teardown but keeps the object, then opens the device
    // afresh.
    if (m_Initialized) {
        AsioTrace("Asio Init: Warning: Got a second INIT without exit");
        if (m_Running) {
            stop();
        }
        if (m_BuffersCreated) {
            disposeBuffers();
        }
        m_AsioIO.Close();
        m_Active = false;
        m_Initialized = false;
    }
    // Set before opening, so a failed open leaves getErrorMessage reporting that the kernel driver
    // was not found.
    m_AsioIO.m_ErrorId = IDS_ASIO_KERNEL_NOT_FOUND;
    if (!m_AsioIO.Open()) {
        AsioTrace("init failed, couldn't open Kernel Driver");
        return ASIOFalse;
    }
    m_Active = true;
    // When acquiring fails, the object counts as initialized but not active. Queries then return
    // ASE_NotPresent, and the next init goes through the teardown branch above.
    if (!m_AsioIO.Acquire()) {
        m_Active = false;
        m_Initialized = true;
        return ASIOFalse;
    }
    m_AsioIO.Setup();
    m_LastBlockSetting = m_AsioIO.Get(ICEAPI_ASIO_GET_LATENCY);
    m_Initialized = true;
    return ASIOTrue;
}

void AsioDriver::getDriverName(char* name)
{
    if (name != nullptr) {
        // Copies the whole array, terminator included.
        std::memcpy(name, kAsioDriverName, sizeof kAsioDriverName);
    }
}

long AsioDriver::getDriverVersion()
{
    return kDriverVersion;
}

void AsioDriver::getErrorMessage(char* string)
{
    if (string == nullptr) {
        return;
    }
    // The text is cut at 124 bytes. A missing resource leaves an empty string instead of the
    // buffer's previous contents.
    if (LoadStringA(ResourceModule(), m_AsioIO.m_ErrorId, string, kErrorTextBytes) <= 0) {
        string[0] = '\0';
    }
}

ASIOError AsioDriver::getChannels(long* numInputChannels, long* numOutputChannels)
{
    // Unlike the other queries, this one stores no error id.
    if (!m_Active) {
        return ASE_NotPresent;
    }
    if (numInputChannels == nullptr || numOutputChannels == nullptr) {
        return ASE_InvalidParameter;
    }
    *numInputChannels = m_AsioIO.m_NumInputChannels;
    *numOutputChannels = m_AsioIO.m_NumOutputChannels;
    return ASE_OK;
}

ASIOError AsioDriver::getLatencies(long* inputLatency, long* outputLatency)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (inputLatency == nullptr || outputLatency == nullptr) {
        return ASE_InvalidParameter;
    }
    *inputLatency = static_cast<long>(3 * m_BlockSize);
    *outputLatency = static_cast<long>(m_BlockSize);
    return ASE_OK;
}

ASIOError AsioDriver::getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (minSize == nullptr || maxSize == nullptr || preferredSize == nullptr || granularity == nullptr) {
        return ASE_InvalidParameter;
    }
    *minSize = static_cast<long>(m_AsioIO.Get(ICEAPI_ASIO_GET_MIN_BLOCKSIZE));
    *maxSize = static_cast<long>(m_AsioIO.m_MaxBufSize);
    *preferredSize = static_cast<long>(m_AsioIO.Get(ICEAPI_ASIO_GET_LATENCY));
    *granularity = kBufferGranularity;
    return ASE_OK;
}

ASIOError AsioDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    uint32_t hertz = 0;
    if (!ToWholeHertz(sampleRate, &hertz)) {
        return ASE_NoClock;
    }
    // Asks the card whether it could run at the rate, without switching to it.
    return m_AsioIO.Set(ICEAPI_ASIO_CAN_SAMPLERATE, hertz) == ICEAPI_REPLY_OK ? ASE_OK : ASE_NoClock;
}

ASIOError AsioDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (sampleRate == nullptr) {
        return ASE_InvalidParameter;
    }
    const uint32_t hertz = m_AsioIO.Get(ICEAPI_ASIO_GET_SAMPLERATE);
    // Covers 0 and the value 1 that marks an unknown external rate. The host's value is left
    // unchanged.
    if (hertz < kLowestRate) {
        return ASE_InvalidParameter;
    }
    *sampleRate = hertz;
    return ASE_OK;
}

ASIOError AsioDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    uint32_t hertz = 0;
    if (!ToWholeHertz(sampleRate, &hertz)) {
        return ASE_NoClock;
    }
    // The card changes rate only with its engines stopped; the STOP also wakes the
    // notification thread, which runs one extra buffer switch.
    const bool running = m_Running;
    if (running) {
        m_AsioIO.Get(ICEAPI_ASIO_STOP);
    }
    const bool accepted = m_AsioIO.Set(ICEAPI_ASIO_SET_SAMPLERATE, hertz) == ICEAPI_REPLY_OK;
    // A refused rate leaves the card at the old one, so the host's stream goes on.
    if (running) {
        m_AsioIO.Get(ICEAPI_ASIO_START);
    }
    if (!accepted) {
        return ASE_NoClock;
    }
    // Updated only on acceptance, after which the host is told to query the latencies again.
    m_SampleRate = hertz;
    SendHostMessage(kAsioLatenciesChanged);
    return ASE_OK;
}

ASIOError AsioDriver::getClockSources(ASIOClockSource* clocks, long* numSources)
{
    // There is one source, but the interface's contract asks for room for two.
    if (clocks == nullptr || numSources == nullptr || *numSources < 2) {
        return ASE_InvalidParameter;
    }
    *numSources = 1;
    ASIOClockSource& clock = clocks[0];
    clock.index = 0;
    clock.associatedChannel = -1;
    clock.associatedGroup = -1;
    clock.isCurrentSource = ASIOTrue;
    std::snprintf(clock.name, sizeof clock.name, "%s", kClockName);
    return ASE_OK;
}

ASIOError AsioDriver::setClockSource(long)
{
    // Refuses every index, including 0, the only source.
    return ASE_InvalidParameter;
}

ASIOError AsioDriver::getChannelInfo(ASIOChannelInfo* info)
{
    if (!m_Active) {
        return Fail(IDS_ASIO_NOT_INITIALIZED, ASE_NotPresent);
    }
    if (info == nullptr) {
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_InvalidParameter);
    }
    const long count = info->isInput ? m_AsioIO.m_NumInputChannels : m_AsioIO.m_NumOutputChannels;
    // The bound depends on direction, e.g. asking for input channel 4 with 4 inputs fails.
    if (info->channel < 0 || info->channel >= count) {
        return Fail(IDS_ASIO_INTERNAL_ERROR, ASE_InvalidParameter);
    }
    const ChannelRecord& record =
        info->isInput ? m_AsioIO.m_InputChannels[info->channel] : m_AsioIO.m_OutputChannels[info->channel];
    info->isActive = ASIOTrue;
    info->channelGroup = record.group;
    // Every channel reports 32-bit little-endian integers.
    info->type = ASIOSTInt32LSB;
    std::snprintf(info->name, sizeof info->name, "%s", record.name);
    return ASE_OK;
}

ASIOError AsioDriver::controlPanel()
{
    std::string folder;
    // The mixer folder, the program path inside it and the shell open must all succeed. Any
    // failure ends in the message box and ASE_HWMalfunction.
    if (m_System.ReadMixerFolder(&folder, asiopanel::kMaxPathChars)) {
        const std::optional<std::string> program = asiopanel::ProgramPathIn(folder);
        if (program && m_System.ShellOpen(*program, asiopanel::kParameters)) {
            return ASE_OK;
        }
    }
    m_System.ShowMessage("ASIO ControlPanel not found", "ASIO");
    return ASE_HWMalfunction;
}

ASIOError AsioDriver::future(long selector, void*)
{
    // The input-monitor selector goes untraced; every selector, that one included, returns
    // ASE_NotPresent.
    if (selector != kAsioSetInputMonitor) {
        AsioTraceValue("ASIOFuture: Unknown selector %d\n", selector);
    }
    return ASE_NotPresent;
}

void AsioDriver::SendHostMessage(long selector)
{
    // Does nothing until the host's callbacks, with a message function, have been stored.
    if (m_Callbacks != nullptr && m_Callbacks->asioMessage != nullptr) {
        m_Callbacks->asioMessage(selector, 0, nullptr, nullptr);
    }
}

} // namespace asiokrv5
