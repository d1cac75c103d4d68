/*
 * Tests the host's kernel synchronisation: mutexes, events, semaphores, fast mutexes, spin locks
 * with IRQL tracking, DPCs and interlocked operations. Tests needing a second thread run it
 * through SystemThread and use kernel::WaitForSystemThreadsBlocked to reach a known point before
 * checking. Waits use either Poll's zero timeout, which checks state without blocking, or
 * kernel::RunVirtualTime, so no test depends on real time.
 */
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/Clock.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

LARGE_INTEGER Poll()
{
    LARGE_INTEGER zero;
    // A zero timeout makes a wait test the object's state and return STATUS_TIMEOUT at once if it
    // is not signalled.
    zero.QuadPart = 0;
    return zero;
}

// Runs routine(context) on a system thread and keeps the thread object.
class SystemThread {
public:
    SystemThread(PKSTART_ROUTINE routine, PVOID context)
    {
        HANDLE handle = nullptr;
        // EXPECT, not ASSERT, since a fatal assertion cannot be used in a constructor.
        EXPECT_EQ(PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, routine, context),
                  STATUS_SUCCESS);
        EXPECT_EQ(ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, nullptr, KernelMode, &object_, nullptr),
                  STATUS_SUCCESS);
        // The handle can go once the object reference is held; the reference keeps the thread
        // object for the destructor's wait.
        ZwClose(handle);
    }
    ~SystemThread()
    {
        // Waits for the routine to finish, so the context must outlive this object; tests declare
        // the context before the thread so it is destroyed after.
        KeWaitForSingleObject(object_, Executive, KernelMode, FALSE, nullptr);
        ObDereferenceObject(object_);
    }
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;

private:
    PVOID object_ = nullptr;
};

struct MutexUser {
    KMUTEX* mutex;
    std::atomic<bool> acquired{false};

    static VOID Routine(PVOID context)
    {
        auto* self = static_cast<MutexUser*>(context);
        // Blocks while the test thread owns the mutex.
        KeWaitForSingleObject(self->mutex, Executive, KernelMode, FALSE, nullptr);
        self->acquired = true;
        KeReleaseMutex(self->mutex, FALSE);
    }
};

TEST(KernelMutex, IsRecursiveForItsOwnerAndFreedByTheLastRelease)
{
    KMUTEX mutex;
    KeInitializeMutex(&mutex, 0);
    ASSERT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);
    // The owner acquires a second time without blocking, since the mutex is recursive for its
    // owner.
    ASSERT_EQ(KeWaitForSingleObject(&mutex, Executive, KernelMode, FALSE, nullptr), STATUS_SUCCESS);

    MutexUser other{&mutex};
    SystemThread thread(MutexUser::Routine, &other);
    // Returns once the system threads are all blocked, so the other thread is parked on the mutex.
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    EXPECT_FALSE(other.acquired);

    // Release returns the state before it: two acquisitions left -1, and this release raises it to
    // 0, still owned.
    EXPECT_EQ(KeReleaseMutex(&mutex, FALSE), -1);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    EXPECT_FALSE(other.acquired);

    // The last release frees the mutex and the waiting thread takes and releases it.
    EXPECT_EQ(KeReleaseMutex(&mutex, FALSE), 0);
    ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
    EXPECT_TRUE(other.acquired);
    // 1 means signalled, since the other thread has released it as well.
    EXPECT_EQ(KeReadStateMutex(&mutex), 1);
}

TEST(KernelMutexDeathTest, ReleaseByANonOwnerEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KMUTEX mutex;
    KeInitializeMutex(&mutex, 0);
    // Nothing acquired the mutex, so the caller is not its owner.
    EXPECT_DEATH(KeReleaseMutex(&mutex, FALSE), "does not own it");
}

TEST(KernelEvent, SynchronizationEventWakesOneWaitNotificationEventStaysSet)
{
    struct Case {
        EVENT_TYPE type;
        NTSTATUS secondWait;
    };
    for (const Case c : {Case{SynchronizationEvent, STATUS_TIMEOUT}, Case{NotificationEvent, STATUS_SUCCESS}}) {
        KEVENT event;
        KeInitializeEvent(&event, c.type, FALSE);
        LARGE_INTEGER poll = Poll();
        EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
        // The event starts non-signalled, so KeSetEvent returns the previous state 0.
        EXPECT_EQ(KeSetEvent(&event, IO_NO_INCREMENT, FALSE), 0);
        EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
        // A synchronization event resets after satisfying one wait; a notification event stays
        // signalled.
        EXPECT_EQ(KeWaitForSingleObject(&event, Executive, KernelMode, FALSE, &poll), c.secondWait);
    }
}

struct TimedWaiter {
    KEVENT event;
    std::atomic<NTSTATUS> result{STATUS_PENDING};

    static VOID Routine(PVOID context)
    {
        auto* self = static_cast<TimedWaiter*>(context);
        LARGE_INTEGER timeout;
        timeout.QuadPart = -1'000'000; // 100 ms
        self->result = KeWaitForSingleObject(&self->event, Executive, KernelMode, FALSE, &timeout);
    }
};

TEST(KernelEvent, TimedWaitTimesOutOnTheVirtualClock)
{
    TimedWaiter waiter;
    KeInitializeEvent(&waiter.event, NotificationEvent, FALSE);
    SystemThread thread(TimedWaiter::Routine, &waiter);
    // 999,999 units is one short of the 1,000,000 in the timeout, so the wait is still pending;
    // one more unit ends it.
    ASSERT_TRUE(kernel::RunVirtualTime(999'999));
    EXPECT_EQ(waiter.result, STATUS_PENDING);
    ASSERT_TRUE(kernel::RunVirtualTime(1));
    EXPECT_EQ(waiter.result, STATUS_TIMEOUT);
}

TEST(KernelSemaphore, CountsReleasesUpToItsLimit)
{
    KSEMAPHORE semaphore;
    // Starts at 0 with a limit of 2.
    KeInitializeSemaphore(&semaphore, 0, 2);
    // Returns the previous count 0; the count becomes 2, exactly the limit.
    EXPECT_EQ(KeReleaseSemaphore(&semaphore, IO_NO_INCREMENT, 2, FALSE), 0);
    LARGE_INTEGER poll = Poll();
    EXPECT_EQ(KeWaitForSingleObject(&semaphore, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
    EXPECT_EQ(KeWaitForSingleObject(&semaphore, Executive, KernelMode, FALSE, &poll), STATUS_SUCCESS);
    // Both units were taken, so the third wait times out.
    EXPECT_EQ(KeWaitForSingleObject(&semaphore, Executive, KernelMode, FALSE, &poll), STATUS_TIMEOUT);
}

TEST(FastMutex, RaisesToApcLevelWhileHeld)
{
    FAST_MUTEX mutex;
    ExInitializeFastMutex(&mutex);
    ExAcquireFastMutex(&mutex);
    EXPECT_EQ(KeGetCurrentIrql(), APC_LEVEL);
    // A fast mutex is not recursive: even its holder fails to try-acquire it.
    EXPECT_FALSE(ExTryToAcquireFastMutex(&mutex));
    ExReleaseFastMutex(&mutex);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    EXPECT_TRUE(ExTryToAcquireFastMutex(&mutex));
    ExReleaseFastMutex(&mutex);
}

TEST(SpinLock, RaisesToDispatchLevelWhileHeld)
{
    KSPIN_LOCK lock;
    KeInitializeSpinLock(&lock);
    // HIGH_LEVEL beforehand shows the acquire really wrote the previous IRQL.
    KIRQL old = HIGH_LEVEL;
    KeAcquireSpinLock(&lock, &old);
    EXPECT_EQ(old, PASSIVE_LEVEL);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
    // Restores the IRQL saved at acquire.
    KeReleaseSpinLock(&lock, old);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST(SpinLockDeathTest, BlockingWhileHoldingASpinLockEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A relative delay of -10, 1 µs, blocks at DISPATCH_LEVEL while the lock is held, which must
    // end the process with a message naming IRQL 2.
    EXPECT_DEATH(
        {
            KSPIN_LOCK lock;
            KeInitializeSpinLock(&lock);
            KIRQL old;
            KeAcquireSpinLock(&lock, &old);
            LARGE_INTEGER interval;
            interval.QuadPart = -10;
            KeDelayExecutionThread(KernelMode, FALSE, &interval);
        },
        "IRQL 2");
}

struct DpcRecord {
    std::atomic<int> runs{0};
    std::atomic<KIRQL> irql{PASSIVE_LEVEL};
    std::atomic<PVOID> argument{nullptr};

    static VOID Routine(PKDPC, PVOID context, PVOID argument1, PVOID)
    {
        auto* self = static_cast<DpcRecord*>(context);
        // Records the IRQL and first argument so the test can check how the DPC was run.
        self->irql = KeGetCurrentIrql();
        self->argument = argument1;
        ++self->runs;
    }
};

TEST(Dpc, RunsOnceAtDispatchLevelWithItsArguments)
{
    DpcRecord record;
    KDPC dpc;
    KeInitializeDpc(&dpc, DpcRecord::Routine, &record);
    int marker = 0;
    // TRUE means the DPC was queued.
    EXPECT_TRUE(KeInsertQueueDpc(&dpc, &marker, nullptr));
    // Waits until queued DPCs have run, so the record is filled when checked.
    KeFlushQueuedDpcs();
    EXPECT_EQ(record.runs, 1);
    EXPECT_EQ(record.irql, DISPATCH_LEVEL);
    EXPECT_EQ(record.argument, &marker);
}

TEST(Interlocked, OperationsReturnThePlatformsValues)
{
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    // Exchange returns the old value 5.
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // The comparand 8 does not match 9, so nothing is stored and 9 is returned.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 9);
    // The comparand matches 9, so 1 is stored and the old 9 is returned.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
}

}  // namespace
