// The kernel clock, delays and stalls, and the tests' control of virtual time.
#include "platform/kernel/KeTime.h"

#include "platform/kernel/Threads.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/src/Dispatcher.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"

#include <algorithm>

namespace {

using kernel::detail::Dispatcher;

constexpr LONGLONG kPerformanceFrequency = 10'000'000;

}  // namespace

ULONGLONG KeQueryInterruptTime()
{
    auto lock = Dispatcher::Instance().Acquire();
    return Dispatcher::Instance().NowLocked();
}

VOID KeQuerySystemTime(PLARGE_INTEGER currentTime)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    // System time is the stored system time at kernel time zero plus the current kernel time, both
    // read under one lock so they agree.
    currentTime->QuadPart = dispatcher.SystemTimeAtZeroLocked() + static_cast<LONGLONG>(dispatcher.NowLocked());
}

LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER performanceFrequency)
{
    if (performanceFrequency) {
        performanceFrequency->QuadPart = kPerformanceFrequency;
    }
    LARGE_INTEGER counter;
    // The counter is the interrupt time itself, so the frequency reported above is the rate
    // callers use to turn it into seconds.
    counter.QuadPart = static_cast<LONGLONG>(KeQueryInterruptTime());
    return counter;
}

VOID KeStallExecutionProcessor(ULONG microseconds)
{
    const ULONGLONG interval = microseconds * kernel::kTicksPerMicrosecond;
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    // In virtual mode the stall only moves the virtual clock forward by the interval and returns
    // at once.
    if (dispatcher.ModeLocked() == kernel::ClockMode::Virtual) {
        dispatcher.AdvanceLocked(interval);
        return;
    }
    const ULONGLONG until = dispatcher.NowLocked() + interval;
    // KeQueryInterruptTime takes the dispatcher lock itself, so the lock must be released before
    // spinning.
    lock.unlock();
    // A stall holds the processor, as on the platform.
    while (KeQueryInterruptTime() < until) {
    }
}

NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER interval)
{
    UNREFERENCED_PARAMETER(waitMode);
    UNREFERENCED_PARAMETER(alertable);
    kernel::detail::RequireIrqlAtMost(APC_LEVEL, "KeDelayExecutionThread");
    const PKTHREAD self = KeGetCurrentThread();
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    const ULONGLONG deadline = dispatcher.DeadlineLocked(interval->QuadPart);
    // The condition is never true, so only the deadline ends the wait, and the call always reports
    // STATUS_SUCCESS.
    dispatcher.Wait(lock, self, [] { return false; }, deadline);
    return STATUS_SUCCESS;
}

namespace kernel {

void SetClockMode(ClockMode mode)
{
    auto lock = Dispatcher::Instance().Acquire();
    Dispatcher::Instance().SetModeLocked(mode);
}

ClockMode GetClockMode()
{
    auto lock = Dispatcher::Instance().Acquire();
    return Dispatcher::Instance().ModeLocked();
}

ULONGLONG Now() { return KeQueryInterruptTime(); }

void AdvanceVirtualClock(ULONGLONG interval)
{
    auto lock = Dispatcher::Instance().Acquire();
    Dispatcher::Instance().AdvanceLocked(interval);
}

void AdvanceVirtualClockTo(ULONGLONG time)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    const ULONGLONG now = dispatcher.NowLocked();
    // A time at or before now leaves the clock as it is, so this never moves time backward.
    if (time > now) {
        dispatcher.AdvanceLocked(time - now);
    }
}

bool WaitForSystemThreadsBlocked(unsigned realTimeoutMs)
{
    return Dispatcher::Instance().WaitForSettled(realTimeoutMs);
}

bool RunVirtualTime(ULONGLONG interval, unsigned realTimeoutMs)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    ULONGLONG target = 0;
    {
        auto lock = dispatcher.Acquire();
        target = dispatcher.NowLocked() + interval;
    }
    // Each round lets the system threads settle, then advances to the earliest pending deadline,
    // so waiters wake one deadline at a time, in order. Example: now 100, interval 50, deadlines
    // 120 and 200. The clock advances 20 to 120 and settles; then 200 lies past the target 150, so
    // it advances 30 to the target, settles once more and returns. Any settle that outlasts
    // realTimeoutMs gives false.
    for (;;) {
        if (!dispatcher.WaitForSettled(realTimeoutMs)) {
            return false;
        }
        auto lock = dispatcher.Acquire();
        const ULONGLONG now = dispatcher.NowLocked();
        const auto next = dispatcher.EarliestDeadlineLocked();
        if (!next || *next > target) {
            if (target > now) {
                dispatcher.AdvanceLocked(target - now);
            }
            lock.unlock();
            return dispatcher.WaitForSettled(realTimeoutMs);
        }
        // A deadline that has already passed gives max(next, now) - now = 0, an advance of zero
        // rather than an unsigned wrap.
        dispatcher.AdvanceLocked(std::max(*next, now) - now);
    }
}

}  // namespace kernel
