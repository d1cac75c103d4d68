// The dispatcher: one lock over every dispatcher object, every wait and the kernel
// clock, like the platform's dispatcher lock. Waiting threads are recorded with
// what they wait for, so that a test can tell when every system thread is blocked.
#pragma once

#include "platform/kernel/host/Clock.h"
#include "platform/kernel/src/KThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace kernel::detail {

class Dispatcher {
public:
    using Lock = std::unique_lock<std::mutex>;

    // Lives until the process ends (detached threads may still use it then).
    static Dispatcher& Instance();

    Lock Acquire() { return Lock(mutex_); }

    // ---- Clock (lock held) ----
    ULONGLONG NowLocked() const;
    // Kernel time of 1 January 1601 offset: system time = this + Now.
    LONGLONG SystemTimeAtZeroLocked() const { return systemAtZero_; }
    ClockMode ModeLocked() const { return mode_; }
    void SetModeLocked(ClockMode mode);
    void AdvanceLocked(ULONGLONG interval);
    // The deadline of a relative (negative) or absolute (positive) timeout.
    ULONGLONG DeadlineLocked(LONGLONG timeout) const;

    // ---- Waiting (lock held) ----
    // Blocks the thread until ready() holds (true) or the deadline passes (false).
    bool Wait(Lock& lock, PKTHREAD self, const std::function<bool()>& ready, std::optional<ULONGLONG> deadline);
    // After a change that may satisfy waiters.
    void NotifyChangedLocked() { changed_.notify_all(); }
    // After a change that may make the system settled.
    void NotifySettledLocked() { settled_.notify_all(); }

    // ---- Threads (lock held) ----
    void RegisterThreadLocked(PKTHREAD thread) { threads_.insert(thread); }
    void UnregisterThreadLocked(PKTHREAD thread) { threads_.erase(thread); }
    bool IsThreadLocked(PVOID object) const { return threads_.count(static_cast<PKTHREAD>(object)) != 0; }
    void AddSystemThreadLocked(PKTHREAD thread) { systemThreads_.push_back(thread); }
    void RemoveSystemThreadLocked(PKTHREAD thread);
    const std::vector<PKTHREAD>& SystemThreadsLocked() const { return systemThreads_; }

    // ---- Settling (takes the lock) ----
    bool WaitForSettled(unsigned realTimeoutMs);
    std::optional<ULONGLONG> EarliestDeadlineLocked() const;

private:
    Dispatcher() = default;
    bool SettledLocked() const;
    bool WaitReadyLocked(const WaitBlock& block) const;
    std::chrono::steady_clock::time_point ToRealTimeLocked(ULONGLONG kernelTime) const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable settled_;
    ClockMode mode_ = ClockMode::Virtual;
    ULONGLONG virtualNow_ = 0;
    std::chrono::steady_clock::time_point realOrigin_;
    ULONGLONG kernelAtRealOrigin_ = 0;
    // The virtual clock starts on 1 January 2000, 00:00 UTC.
    LONGLONG systemAtZero_ = 125'911'584'000'000'000;
    std::unordered_set<PKTHREAD> threads_;
    std::vector<PKTHREAD> systemThreads_;
    // Deadlines of the timed waits now blocked: advancing the virtual clock wakes the
    // waiters only when it reaches one, not every waiter at every tick.
    std::multiset<ULONGLONG> deadlines_;
};

}  // namespace kernel::detail
