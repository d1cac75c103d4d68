/*
 * Runs a polling system thread and the kernel clock against the host's simulated kernel, where
 * time moves only when a test advances or runs it. SystemThreadTest starts the Poller before each
 * test and keeps a referenced thread object, so the thread can be waited on and stopped later.
 * Each test then advances the virtual clock and waits until the thread blocks again. Only after
 * that does it read the counters the thread publishes through atomics.
 */
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/SystemThreads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// In 100-nanosecond ticks, so 2'500'000 ticks is 250 ms; the routine negates it to ask for a
// relative delay.
constexpr LONGLONG kCycle = 2'500'000; // 250 ms

// A thread shaped like the driver's: raise the priority, then poll every 250 ms
// until asked to stop.
struct Poller {
    std::atomic<int> cycles{0};
    std::atomic<bool> stop{false};
    std::atomic<ULONGLONG> lastWake{0};

    static VOID Routine(PVOID context)
    {
        auto* self = static_cast<Poller*>(context);
        KeSetPriorityThread(KeGetCurrentThread(), LOW_REALTIME_PRIORITY);
        while (!self->stop) {
            // Counted before each delay, so a thread blocked in its first delay shows 1 and each
            // expired delay adds one.
            ++self->cycles;
            LARGE_INTEGER interval;
            interval.QuadPart = -kCycle;
            KeDelayExecutionThread(KernelMode, FALSE, &interval);
            // Read right after waking, so a test comparing it with the deadline sees whether the
            // wake came exactly on time.
            self->lastWake = KeQueryInterruptTime();
        }
        PsTerminateSystemThread(STATUS_SUCCESS);
    }
};

class SystemThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HANDLE handle = nullptr;
        ASSERT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, Poller::Routine,
                                       &poller_),
                  STATUS_SUCCESS);
        // The extra reference keeps the thread object valid after the handle is closed, for
        // waiting and priority queries.
        ASSERT_EQ(ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode, &thread_, nullptr),
                  STATUS_SUCCESS);
        EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
        // Makes sure the thread has reached its first delay before any test reads cycles or moves
        // the clock.
        ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    }

    void TearDown() override
    {
        // A failed assertion in SetUp, or a test that already called StopAndJoin, leaves thread_
        // null, and then there is nothing to stop.
        if (thread_) {
            StopAndJoin();
        }
    }

    void StopAndJoin()
    {
        poller_.stop = true;
        // Setting stop alone wakes nothing; one cycle of virtual time ends the pending delay so
        // the loop can see the flag and terminate.
        ASSERT_TRUE(kernel::RunVirtualTime(kCycle));
        EXPECT_EQ(KeWaitForSingleObject(thread_, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
        ObDereferenceObject(thread_);
        thread_ = nullptr;
    }

    Poller poller_;
    PVOID thread_ = nullptr;
};

TEST_F(SystemThreadTest, ThreadRunsAtTheRaisedPriorityAndBlocksInItsDelay)
{
    EXPECT_EQ(poller_.cycles, 1);
    EXPECT_EQ(KeQueryPriorityThread(static_cast<PKTHREAD>(thread_)), LOW_REALTIME_PRIORITY);
    ASSERT_EQ(kernel::LiveSystemThreads().size(), 1u);
    EXPECT_EQ(kernel::LiveSystemThreads()[0], thread_);
}

TEST_F(SystemThreadTest, DelayEndsExactlyWhenTheVirtualClockReachesItsDeadline)
{
    const ULONGLONG start = kernel::Now();
    kernel::AdvanceVirtualClock(kCycle - 1);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    EXPECT_EQ(poller_.cycles, 1);

    kernel::AdvanceVirtualClock(1);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    EXPECT_EQ(poller_.cycles, 2);
    EXPECT_EQ(poller_.lastWake, start + kCycle);
}

TEST_F(SystemThreadTest, AdvancingToATimeWakesTheDueThreadAndNeverGoesBack)
{
    const ULONGLONG start = kernel::Now();
    kernel::AdvanceVirtualClockTo(start + kCycle);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    EXPECT_EQ(poller_.cycles, 2);
    EXPECT_EQ(poller_.lastWake, start + kCycle);

    // Half a cycle after start is already behind the clock, so the clock must stay at start +
    // kCycle.
    kernel::AdvanceVirtualClockTo(start + kCycle / 2);
    EXPECT_EQ(kernel::Now(), start + kCycle) << "a time already passed leaves the clock alone";
}

TEST_F(SystemThreadTest, RunningVirtualTimeWakesTheThreadAtEveryDeadline)
{
    ASSERT_TRUE(kernel::RunVirtualTime(4 * kCycle));
    // One cycle counted before the first delay plus four expired deadlines: 1 + 4 = 5.
    EXPECT_EQ(poller_.cycles, 5);
}

TEST_F(SystemThreadTest, WaitingOnTheThreadObjectReturnsOnceItTerminated)
{
    LARGE_INTEGER poll;
    poll.QuadPart = 0;
    // A zero timeout only polls, so a thread that is still running gives STATUS_TIMEOUT instead of
    // blocking the test.
    EXPECT_EQ(KeWaitForSingleObject(thread_, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
    StopAndJoin();
    EXPECT_EQ(kernel::LiveSystemThreadCount(), 0u);
}

TEST(KernelClock, StallsAdvanceTheVirtualClockAndSystemTimeFollows)
{
    LARGE_INTEGER systemBefore;
    KeQuerySystemTime(&systemBefore);
    const ULONGLONG before = KeQueryInterruptTime();
    KeStallExecutionProcessor(15);
    // 15 microseconds at ten 100-ns ticks each is 150 ticks, and system time moves by the same
    // amount.
    EXPECT_EQ(KeQueryInterruptTime() - before, 150u);
    LARGE_INTEGER systemAfter;
    KeQuerySystemTime(&systemAfter);
    EXPECT_EQ(systemAfter.QuadPart - systemBefore.QuadPart, 150);
}

TEST(KernelClock, AbsoluteDelayInThePastReturnsAtOnce)
{
    LARGE_INTEGER now;
    KeQuerySystemTime(&now);
    // A non-negative interval is an absolute system time; the current time is already reached, so
    // no advance of the clock should be needed.
    EXPECT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &now), STATUS_SUCCESS);
}

}  // namespace

namespace {

TEST(KernelClock, RealModeDelaysAndStallsTakeRealTime)
{
    kernel::SetClockMode(kernel::ClockMode::Real);
    const ULONGLONG start = kernel::Now();
    KeStallExecutionProcessor(500);
    EXPECT_GE(kernel::Now() - start, 500 * kernel::kTicksPerMicrosecond);
    LARGE_INTEGER interval;
    interval.QuadPart = -static_cast<LONGLONG>(kernel::kTicksPerMillisecond);
    ASSERT_EQ(KeDelayExecutionThread(KernelMode, FALSE, &interval), STATUS_SUCCESS);
    // The 500 µs stall plus the 1 ms delay give at least 1500 µs of real time.
    EXPECT_GE(kernel::Now() - start, 1500 * kernel::kTicksPerMicrosecond);
    kernel::SetClockMode(kernel::ClockMode::Virtual);
    const ULONGLONG frozen = kernel::Now();
    // Back in virtual mode the clock does not move by itself, so two reads in a row agree.
    EXPECT_EQ(kernel::Now(), frozen);
}

}  // namespace
