// An in-process stand-in for the machine around AsioDriver: a kernel service that
// answers the ASIO group from a table, logs every request, models the transfer
// half, and holds each notification request until the test completes it; a clock
// the test sets; and a shell and message box the test observes.
#pragma once

#include "asio/AsioSystem.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace asiotest {

// One entry of the story a test reads back: kernel requests and host events, in
// the order they happened.
struct LogEntry {
    uint32_t code = 0;    // a request code, or 0 for a host event
    uint32_t value = 0;   // the record's value (or the transfer's half)
    std::string event;    // host events: what happened
    const void* region = nullptr;  // ICEAPI_ASIO_TRANSFER: the region passed
};

class FakeKernelService final : public asiokrv5::AsioSystem {
public:
    FakeKernelService();

    // --- what the fake answers ---
    void SetReply(uint32_t code, uint32_t reply);
    void SetBoardId(uint16_t boardId);
    void SetDeviceMissing(bool missing) { m_DeviceMissing = missing; }
    void SetNotifyMissing(bool missing) { m_NotifyMissing = missing; }
    void SetNow(uint32_t milliseconds) { m_Now = milliseconds; }
    void SetMixerFolder(std::optional<std::string> folder) { m_MixerFolder = std::move(folder); }
    void SetShellStarts(bool starts) { m_ShellStarts = starts; }

    // --- what the driver did ---
    std::vector<LogEntry> Log() const;
    std::vector<uint32_t> Codes() const;
    size_t Count(uint32_t code) const;
    // The values sent with `code`, in order.
    std::vector<uint32_t> Values(uint32_t code) const;
    void ClearLog();
    // Host events share the log, so that a test can order them against requests.
    void Note(const std::string& event);
    size_t IndexOf(uint32_t code, size_t from = 0) const;      // SIZE_MAX when absent
    size_t IndexOf(const std::string& event, size_t from = 0) const;
    std::vector<std::string> ShellOpened() const { return m_ShellOpened; }
    std::vector<std::string> Messages() const { return m_Messages; }

    // --- the notification request ---
    // Waits until the notification thread has a request waiting, completes it and
    // waits until the thread has handled it (it waits for its next one, or it has
    // ended). False when nothing happened within a generous guard time (a hung driver).
    bool Period();
    // A period ends now: completes the request that waits, without waiting for one.
    // False when none waits: the driver wakes nobody and the period is lost.
    bool EndPeriod();
    // Completes the waiting request without waiting for the thread to handle it.
    bool CompleteWaiting();
    // Completes the waiting request with a failure, as a cancel by the driver does.
    bool FailWaiting();
    // Waits until the thread waits for a request that is not completed yet, or has ended.
    bool WaitIdle();
    // Waits until the driver has interrupted the notification handle.
    bool WaitInterrupted();
    // Waits until no notification handle is open (the thread has ended).
    bool WaitThreadGone();
    int OpenNotifyHandles() const;
    // A request waits in the service, not completed yet.
    bool RequestWaiting() const;
    // Faults of the driver's handling of its requests: a request sent while the one
    // before it was not collected yet (the service cancels both when that one still
    // waits), and a handle closed with its request still out.
    int OverlappingRequests() const;
    int RequestsLeftBehind() const;

    // AsioSystem
    std::unique_ptr<asiokrv5::DeviceLink> OpenDevice(const char* path) override;
    std::unique_ptr<asiokrv5::NotifyLink> OpenNotify(const char* path) override;
    uint32_t Milliseconds() override { return m_Now; }
    bool ReadMixerFolder(std::string* folder, uint32_t maxBytes) override;
    bool ShellOpen(const std::string& file, const char* parameters) override;
    void ShowMessage(const char* text, const char* caption) override;

private:
    class Device;
    class Notify;
    enum class Completion { None, Success, Failure };

    void Call(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength);
    asiokrv5::NotifyResult SendNotify(const bool* interrupted);
    asiokrv5::NotifyResult WaitNotify(const bool* interrupted);
    void Interrupt(bool* interrupted);
    void NotifyClosed();
    bool WaitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
    bool CompleteWith(Completion completion);
    void CompleteLocked(Completion completion);
    bool WaitingLocked() const { return m_InSlot && m_Completion == Completion::None; }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::map<uint32_t, uint32_t> m_Replies;
    uint16_t m_BoardId = 0x1145;
    bool m_DeviceMissing = false;
    bool m_NotifyMissing = false;
    uint32_t m_Now = 0;
    std::optional<std::string> m_MixerFolder;
    bool m_ShellStarts = true;
    std::vector<std::string> m_ShellOpened;
    std::vector<std::string> m_Messages;
    std::vector<LogEntry> m_Log;
    uint32_t m_TransferHalf = 0;

    int m_OpenNotify = 0;
    bool m_Outstanding = false;  // sent and not collected by the thread yet
    bool m_InSlot = false;       // waiting in the service for a period
    bool m_Collecting = false;   // the thread waits for its request
    uint64_t m_WaitSerial = 0;
    Completion m_Completion = Completion::None;
    int m_Interrupts = 0;
    int m_Overlapping = 0;
    int m_LeftBehind = 0;
};

} // namespace asiotest
