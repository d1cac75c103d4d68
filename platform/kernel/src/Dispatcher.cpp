/*
 * Keeps the kernel clock in 100-nanosecond ticks, either virtual (moved only by AdvanceLocked) or
 * real (following steady_clock from the moment of the switch), and implements the blocking wait
 * that every dispatcher object uses. A waiting thread publishes a WaitBlock in CurrentWait and
 * sleeps on changed_ until its predicate holds or its deadline passes. Timed waits register their
 * deadline in deadlines_, so advancing the virtual clock wakes waiters only when it reaches one.
 * Settling means every system thread is blocked in a wait that cannot finish yet and the DPC queue
 * is idle. Each *Locked method expects mutex_ to be held.
 */
#include "platform/kernel/src/Dispatcher.h"

#include "platform/kernel/src/DpcQueue.h"
#include "platform/kernel/src/Fatal.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace kernel::detail {

namespace {

using Ticks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

}  // namespace

Dispatcher& Dispatcher::Instance()
{
    // Placement new into static storage means the destructor never runs, so detached threads can
    // use the dispatcher during process exit.
    alignas(Dispatcher) static unsigned char storage[sizeof(Dispatcher)];
    static Dispatcher* const instance = new (storage) Dispatcher();
    return *instance;
}

ULONGLONG Dispatcher::NowLocked() const
{
    if (mode_ == ClockMode::Virtual) {
        return virtualNow_;
    }
    // Real mode: the kernel time at the switch plus the ticks elapsed since then.
    const auto elapsed = std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now() - realOrigin_);
    return kernelAtRealOrigin_ + static_cast<ULONGLONG>(elapsed.count());
}

void Dispatcher::SetModeLocked(ClockMode mode)
{
    if (mode == mode_) {
        return;
    }
    // The time is read under the old mode, so the clock continues across the switch without a
    // jump.
    const ULONGLONG now = NowLocked();
    if (mode == ClockMode::Real) {
        realOrigin_ = std::chrono::steady_clock::now();
        kernelAtRealOrigin_ = now;
        // From now on the system time follows the wall clock.
        constexpr LONGLONG kUnixEpochAsSystemTime = 116'444'736'000'000'000;
        const auto sinceUnixEpoch =
            std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
        // Chosen so that systemAtZero_ plus the kernel time equals the current wall-clock system
        // time.
        systemAtZero_ = kUnixEpochAsSystemTime + sinceUnixEpoch.count() - static_cast<LONGLONG>(now);
    } else {
        virtualNow_ = now;
    }
    mode_ = mode;
    changed_.notify_all();
}

void Dispatcher::AdvanceLocked(ULONGLONG interval)
{
    if (mode_ != ClockMode::Virtual) {
        Fatal("the virtual clock was advanced while the kernel clock runs in real time");
    }
    virtualNow_ += interval;
    // deadlines_ is sorted, so begin() is the earliest; waiters are woken only once a deadline is
    // reached.
    if (!deadlines_.empty() && *deadlines_.begin() <= virtualNow_) {
        changed_.notify_all();
    }
}

ULONGLONG Dispatcher::DeadlineLocked(LONGLONG timeout) const
{
    // Zero or negative means relative: -timeout ticks from now, so -10'000'000 at time 5 gives
    // 10'000'005. Positive means an absolute system time, clamped to 0 if it lies before kernel
    // zero.
    if (timeout <= 0) {
        return NowLocked() + static_cast<ULONGLONG>(-timeout);
    }
    const LONGLONG sinceZero = timeout - systemAtZero_;
    return sinceZero > 0 ? static_cast<ULONGLONG>(sinceZero) : 0;
}

std::chrono::steady_clock::time_point Dispatcher::ToRealTimeLocked(ULONGLONG kernelTime) const
{
    // The signed cast makes a kernel time earlier than the origin map to a point in the past.
    const LONGLONG ahead = static_cast<LONGLONG>(kernelTime - kernelAtRealOrigin_);
    return realOrigin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Ticks(ahead));
}

bool Dispatcher::WaitReadyLocked(const WaitBlock& block) const
{
    return block.ready() || (block.deadline && NowLocked() >= *block.deadline);
}

bool Dispatcher::Wait(Lock& lock, PKTHREAD self, const std::function<bool()>& ready,
                      std::optional<ULONGLONG> deadline)
{
    const WaitBlock block{ready, deadline};
    // Published before sleeping, so SettledLocked and EarliestDeadlineLocked see what this thread
    // waits for; settled_ is notified because the thread may just have become blocked.
    self->CurrentWait = &block;
    settled_.notify_all();
    // The iterator is kept so that only this one of several equal deadlines is erased.
    const auto timed = deadline ? std::optional(deadlines_.insert(*deadline)) : std::nullopt;
    bool satisfied = false;
    for (;;) {
        if (ready()) {
            satisfied = true;
            break;
        }
        if (deadline && NowLocked() >= *deadline) {
            break;
        }
        // In virtual mode a timed waiter sleeps untimed and wakes only on a notify, either from
        // AdvanceLocked reaching a deadline or from an object change.
        if (deadline && mode_ == ClockMode::Real) {
            changed_.wait_until(lock, ToRealTimeLocked(*deadline));
        } else {
            changed_.wait(lock);
        }
    }
    if (timed) {
        deadlines_.erase(*timed);
    }
    self->CurrentWait = nullptr;
    return satisfied;
}

void Dispatcher::RemoveSystemThreadLocked(PKTHREAD thread)
{
    systemThreads_.erase(std::remove(systemThreads_.begin(), systemThreads_.end(), thread), systemThreads_.end());
    settled_.notify_all();
}

bool Dispatcher::SettledLocked() const
{
    for (const PKTHREAD thread : systemThreads_) {
        // A system thread that is not waiting, or whose wait could finish now, still has work to
        // do, so the system is not settled.
        if (!thread->CurrentWait || WaitReadyLocked(*thread->CurrentWait)) {
            return false;
        }
    }
    return DpcQueue::Instance().IdleLocked();
}

bool Dispatcher::WaitForSettled(unsigned realTimeoutMs)
{
    Lock lock(mutex_);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    // The limit is in real time whatever the clock mode; returns false if the system has not
    // settled by then.
    return settled_.wait_until(lock, limit, [this] { return SettledLocked(); });
}

std::optional<ULONGLONG> Dispatcher::EarliestDeadlineLocked() const
{
    std::optional<ULONGLONG> earliest;
    for (const PKTHREAD thread : systemThreads_) {
        const WaitBlock* block = thread->CurrentWait;
        // The earliest deadline among the system threads' current waits, which a caller can
        // advance the virtual clock to.
        if (block && block->deadline && (!earliest || *block->deadline < *earliest)) {
            earliest = block->deadline;
        }
    }
    return earliest;
}

}  // namespace kernel::detail
