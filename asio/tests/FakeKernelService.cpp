/*
 * Device and Notify links forward each driver call to the one FakeKernelService, and every step
 * runs under its mutex. Call logs each request and answers it from the reply table, tracking which
 * transfer half the service would move. A single notification slot models one request: SendNotify
 * puts it in, WaitNotify collects it, and the test completes it through Period, EndPeriod,
 * CompleteWaiting or FailWaiting, as does a STOP or CLOSE request. Each state change notifies
 * m_Changed, and every test-side wait goes through WaitFor with its 20-second guard. Counters of
 * overlapping sends, requests left behind and interrupts record how the driver handled its
 * requests.
 */
#include "asio/tests/FakeKernelService.h"

#include "common/ControlProtocol.h"

#include <chrono>
#include <cstring>

namespace asiotest {

namespace {

// Only a hung driver takes this long; the tests never wait for time to pass.
constexpr auto kGuard = std::chrono::seconds(20);

} // namespace

// Forwards every device request to the service's Call; it holds a reference, so the service must
// outlive each Device it hands out.
class FakeKernelService::Device final : public asiokrv5::DeviceLink {
public:
    explicit Device(FakeKernelService& service) : m_Service(service) {}
    void Call(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength) override
    {
        m_Service.Call(code, input, inputLength, output, outputLength);
    }

private:
    FakeKernelService& m_Service;
};

// Each notification handle keeps its own interrupted flag, read and written only under the
// service's mutex. Its destructor reports the close so the service can count open handles and
// requests left behind.
class FakeKernelService::Notify final : public asiokrv5::NotifyLink {
public:
    explicit Notify(FakeKernelService& service) : m_Service(service) {}
    ~Notify() override { m_Service.NotifyClosed(); }
    asiokrv5::NotifyResult Send() override { return m_Service.SendNotify(&m_Interrupted); }
    asiokrv5::NotifyResult Wait() override { return m_Service.WaitNotify(&m_Interrupted); }
    void Interrupt() override { m_Service.Interrupt(&m_Interrupted); }

private:
    FakeKernelService& m_Service;
    bool m_Interrupted = false;  // under the service's mutex
};

FakeKernelService::FakeKernelService()
{
    // Defaults for the four query codes, which answer with a value rather than a status; SetReply
    // overrides them.
    m_Replies[ICEAPI_ASIO_GET_MAX_BLOCKSIZE] = 1024;
    m_Replies[ICEAPI_ASIO_GET_MIN_BLOCKSIZE] = 192;
    m_Replies[ICEAPI_ASIO_GET_LATENCY] = 512;
    m_Replies[ICEAPI_ASIO_GET_SAMPLERATE] = 48000;
}

void FakeKernelService::SetReply(uint32_t code, uint32_t reply)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Replies[code] = reply;
}

void FakeKernelService::SetBoardId(uint16_t boardId)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_BoardId = boardId;
}

void FakeKernelService::Call(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LogEntry entry;
    entry.code = code;
    // A transfer carries no record: it logs the region and the half the service currently models,
    // then returns without writing a reply.
    if (code == ICEAPI_ASIO_TRANSFER) {
        entry.region = input;
        entry.value = m_TransferHalf;
        m_Log.push_back(entry);
        return;
    }
    ICEAPI_PARAM record{};
    // A missing or short input leaves the record zeroed, so the logged value is 0.
    if (input != nullptr && inputLength >= sizeof record) {
        std::memcpy(&record, input, sizeof record);
    }
    entry.value = record.value;
    m_Log.push_back(entry);
    if (code == ICEAPI_GET_CARD_INFO && output != nullptr && outputLength >= sizeof record) {
        // Keeps the caller's high 16 bits and puts the board id in the low ones: a value of
        // 0x00020000 with board 0x1145 answers 0x00021145.
        record.value = (record.value & 0xFFFF0000u) | m_BoardId;
        std::memcpy(output, &record, sizeof record);
        return;
    }
    // Codes without a table entry answer ICEAPI_REPLY_OK.
    const uint32_t reply = m_Replies.count(code) != 0 ? m_Replies[code] : ICEAPI_REPLY_OK;
    if (output != nullptr && outputLength >= sizeof reply) {
        std::memcpy(output, &reply, sizeof reply);
    }
    // The four query codes carry values, so no reply of theirs counts as a refusal.
    if (reply != ICEAPI_REPLY_OK && code != ICEAPI_ASIO_GET_MAX_BLOCKSIZE && code != ICEAPI_ASIO_GET_MIN_BLOCKSIZE &&
        code != ICEAPI_ASIO_GET_LATENCY && code != ICEAPI_ASIO_GET_SAMPLERATE) {
        return;  // a refusal changes nothing
    }
    switch (code) {
    case ICEAPI_ASIO_PREPARE:
        m_TransferHalf = 0;
        break;
    case ICEAPI_ASIO_SET_BUFFER_INDEX:
        // The service transfers the half the driver did not name: index 0 gives half 1, and any
        // other index gives half 0.
        m_TransferHalf = record.value == 0 ? 1 : 0;
        break;
    case ICEAPI_ASIO_STOP:
    case ICEAPI_ASIO_CLOSE:
        // Only a request still waiting in the slot is completed; one already completed or
        // collected is left as it is.
        if (WaitingLocked()) {
            CompleteLocked(Completion::Success);  // a stop wakes the waiting request
        }
        break;
    default:
        break;
    }
}

asiokrv5::NotifyResult FakeKernelService::SendNotify(const bool* interrupted)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A handle that is already interrupted sends nothing.
    if (*interrupted) {
        return asiokrv5::NotifyResult::Interrupted;
    }
    // The previous request has not been collected by WaitNotify yet. If it still waits, it is
    // failed and this send fails too; if it was already completed, the new request takes the slot
    // and the old completion is dropped.
    if (m_Outstanding) {
        ++m_Overlapping;
        if (WaitingLocked()) {
            // Two waiting requests: the service cancels both.
            CompleteLocked(Completion::Failure);
            return asiokrv5::NotifyResult::Failed;
        }
    }
    m_Outstanding = true;
    m_InSlot = true;
    m_Completion = Completion::None;
    // The serial lets Period tell a fresh request from the one it just completed.
    ++m_WaitSerial;
    m_Changed.notify_all();
    return asiokrv5::NotifyResult::Pending;
}

asiokrv5::NotifyResult FakeKernelService::WaitNotify(const bool* interrupted)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Waiting without a sent request fails at once.
    if (!m_Outstanding) {
        return asiokrv5::NotifyResult::Failed;
    }
    // Marks the thread as waiting so that WaitIdle and Period can see it.
    m_Collecting = true;
    m_Changed.notify_all();
    m_Changed.wait(lock, [&] { return m_Completion != Completion::None || *interrupted; });
    const Completion completion = m_Completion;
    m_Collecting = false;
    m_Outstanding = false;
    m_InSlot = false;  // an interrupted request is cancelled
    m_Completion = Completion::None;
    m_Changed.notify_all();
    // None means the interrupt ended the wait; when a completion and an interrupt are both set,
    // the completion wins.
    if (completion == Completion::None) {
        return asiokrv5::NotifyResult::Interrupted;
    }
    return completion == Completion::Success ? asiokrv5::NotifyResult::Completed : asiokrv5::NotifyResult::Failed;
}

void FakeKernelService::Interrupt(bool* interrupted)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    *interrupted = true;
    // Counted for WaitInterrupted; OpenNotify resets the count whenever a handle opens.
    ++m_Interrupts;
    m_Changed.notify_all();
}

void FakeKernelService::NotifyClosed()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A request still out when its handle closes is counted and dropped, so the next handle starts
    // with an empty slot.
    if (m_Outstanding) {
        ++m_LeftBehind;
        m_Outstanding = false;
        m_InSlot = false;
        m_Completion = Completion::None;
    }
    // Reaching 0 releases WaitThreadGone and also ends the waits of Period and WaitIdle.
    --m_OpenNotify;
    m_Changed.notify_all();
}

bool FakeKernelService::WaitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done)
{
    // Returns the predicate's value: false only when the guard time passed with the predicate
    // still false.
    return m_Changed.wait_for(lock, kGuard, done);
}

// The caller holds m_Mutex. Clearing the slot makes WaitingLocked false, so one request cannot be
// completed twice.
void FakeKernelService::CompleteLocked(Completion completion)
{
    m_InSlot = false;
    m_Completion = completion;
    m_Changed.notify_all();
}

bool FakeKernelService::CompleteWith(Completion completion)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Waits for a request to appear, whereas EndPeriod gives up at once.
    if (!WaitFor(lock, [this] { return WaitingLocked(); })) {
        return false;
    }
    CompleteLocked(completion);
    return true;
}

bool FakeKernelService::CompleteWaiting()
{
    return CompleteWith(Completion::Success);
}

bool FakeKernelService::FailWaiting()
{
    return CompleteWith(Completion::Failure);
}

bool FakeKernelService::EndPeriod()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!WaitingLocked()) {
        return false;
    }
    CompleteLocked(Completion::Success);
    return true;
}

bool FakeKernelService::Period()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!WaitFor(lock, [this] { return WaitingLocked(); })) {
        return false;
    }
    // Taken before completing, so the wait below needs a request sent after this one.
    const uint64_t serial = m_WaitSerial;
    CompleteLocked(Completion::Success);
    // Done when the thread has collected the completion and waits on a newer request, or when
    // every notification handle has closed.
    return WaitFor(lock, [&] { return (m_Collecting && WaitingLocked() && m_WaitSerial != serial) || m_OpenNotify == 0; });
}

bool FakeKernelService::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Unlike Period, this accepts any waiting request, whatever its serial.
    return WaitFor(lock, [this] { return (m_Collecting && WaitingLocked()) || m_OpenNotify == 0; });
}

bool FakeKernelService::WaitInterrupted()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return WaitFor(lock, [this] { return m_Interrupts > 0; });
}

bool FakeKernelService::WaitThreadGone()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return WaitFor(lock, [this] { return m_OpenNotify == 0; });
}

int FakeKernelService::OpenNotifyHandles() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenNotify;
}

bool FakeKernelService::RequestWaiting() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return WaitingLocked();
}

int FakeKernelService::OverlappingRequests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Overlapping;
}

int FakeKernelService::RequestsLeftBehind() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LeftBehind;
}

std::unique_ptr<asiokrv5::DeviceLink> FakeKernelService::OpenDevice(const char*)
{
    // A null link tells the driver the device could not be opened.
    if (m_DeviceMissing) {
        return nullptr;
    }
    return std::make_unique<Device>(*this);
}

std::unique_ptr<asiokrv5::NotifyLink> FakeKernelService::OpenNotify(const char*)
{
    if (m_NotifyMissing) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_OpenNotify;
    // Resetting here makes WaitInterrupted wait for an interrupt made after the latest open.
    m_Interrupts = 0;
    LogEntry entry;
    entry.event = "notify handle opened";
    m_Log.push_back(entry);
    return std::make_unique<Notify>(*this);
}

bool FakeKernelService::ReadMixerFolder(std::string* folder, uint32_t maxBytes)
{
    // Fails when no folder is set or when the folder does not fit with its terminator: a
    // 10-character folder needs maxBytes of at least 11.
    if (!m_MixerFolder || m_MixerFolder->size() + 1 > maxBytes) {
        return false;
    }
    *folder = *m_MixerFolder;
    return true;
}

bool FakeKernelService::ShellOpen(const std::string& file, const char* parameters)
{
    // Records the file and parameters joined by a space, so parameters must not be null; the
    // result is whatever SetShellStarts chose.
    m_ShellOpened.push_back(file + " " + parameters);
    return m_ShellStarts;
}

void FakeKernelService::ShowMessage(const char* text, const char* caption)
{
    // Recorded as "caption: text".
    m_Messages.push_back(std::string(caption) + ": " + text);
}

std::vector<LogEntry> FakeKernelService::Log() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Returns a copy, so the readers below scan a snapshot without holding the mutex.
    return m_Log;
}

std::vector<uint32_t> FakeKernelService::Codes() const
{
    std::vector<uint32_t> codes;
    for (const LogEntry& entry : Log()) {
        // Host events have code 0 and are skipped.
        if (entry.code != 0) {
            codes.push_back(entry.code);
        }
    }
    return codes;
}

size_t FakeKernelService::Count(uint32_t code) const
{
    return Values(code).size();
}

std::vector<uint32_t> FakeKernelService::Values(uint32_t code) const
{
    std::vector<uint32_t> values;
    for (const LogEntry& entry : Log()) {
        if (entry.code == code) {
            values.push_back(entry.value);
        }
    }
    return values;
}

void FakeKernelService::ClearLog()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Log.clear();
}

void FakeKernelService::Note(const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LogEntry entry;
    entry.event = event;
    m_Log.push_back(entry);
}

size_t FakeKernelService::IndexOf(uint32_t code, size_t from) const
{
    const std::vector<LogEntry> log = Log();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].code == code) {
            return i;
        }
    }
    // SIZE_MAX means no match at or after from.
    return SIZE_MAX;
}

size_t FakeKernelService::IndexOf(const std::string& event, size_t from) const
{
    const std::vector<LogEntry> log = Log();
    for (size_t i = from; i < log.size(); ++i) {
        // Requests never match by event; only host events, which have code 0, are compared.
        if (log[i].code == 0 && log[i].event == event) {
            return i;
        }
    }
    return SIZE_MAX;
}

} // namespace asiotest
