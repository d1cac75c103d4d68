/*
 * Runs DPCs in FIFO order on a single background thread, started on the first insert. The queue
 * shares the dispatcher's lock, so inserting, removing, flushing and the settled check all see one
 * state, and a non-null DpcData marks a DPC as queued. Each routine runs with the lock released,
 * at DISPATCH_LEVEL. When the queue empties, both dispatcher condition variables are notified, so
 * flushes and settle waits can proceed.
 */
#include "platform/kernel/src/DpcQueue.h"

#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"

#include <algorithm>
#include <new>
#include <thread>

namespace kernel::detail {

namespace {

// Lets Flush detect a call from inside a DPC, which would wait for itself forever.
thread_local bool t_isDpcThread = false;

}  // namespace

DpcQueue& DpcQueue::Instance()
{
    alignas(DpcQueue) static unsigned char storage[sizeof(DpcQueue)];
    static DpcQueue* const instance = new (storage) DpcQueue();
    return *instance;
}

bool DpcQueue::Insert(PRKDPC dpc, PVOID argument1, PVOID argument2)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    // An already queued DPC is left as it is, arguments included, and false is returned.
    if (dpc->DpcData) {
        return false;
    }
    dpc->SystemArgument1 = argument1;
    dpc->SystemArgument2 = argument2;
    dpc->DpcData = this;
    queue_.push_back(dpc);
    StartThreadLocked();
    work_.notify_one();
    return true;
}

bool DpcQueue::Remove(PRKDPC dpc)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    if (!dpc->DpcData) {
        return false;
    }
    queue_.erase(std::remove(queue_.begin(), queue_.end(), dpc), queue_.end());
    dpc->DpcData = nullptr;
    // Removing the last entry may leave the queue idle, so settle waiters recheck.
    dispatcher.NotifySettledLocked();
    return true;
}

void DpcQueue::Flush()
{
    if (t_isDpcThread) {
        Fatal("KeFlushQueuedDpcs called from a DPC");
    }
    RequireIrqlAtMost(PASSIVE_LEVEL, "KeFlushQueuedDpcs");
    const PKTHREAD self = KeGetCurrentThread();
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    // Waits with no deadline; the DPC thread's notify when the queue drains wakes it.
    dispatcher.Wait(lock, self, [this] { return IdleLocked(); }, std::nullopt);
}

void DpcQueue::StartThreadLocked()
{
    if (threadStarted_) {
        return;
    }
    threadStarted_ = true;
    // Detached: the queue lives until the process ends, and so may its thread.
    std::thread([this] { Run(); }).detach();
}

void DpcQueue::Run()
{
    t_isDpcThread = true;
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    for (;;) {
        work_.wait(lock, [this] { return !queue_.empty(); });
        PRKDPC dpc = queue_.front();
        queue_.pop_front();
        // DpcData is cleared before the routine runs, so the DPC can queue itself again while
        // running.
        dpc->DpcData = nullptr;
        running_ = true;
        const PKDEFERRED_ROUTINE routine = dpc->DeferredRoutine;
        PVOID context = dpc->DeferredContext;
        PVOID argument1 = dpc->SystemArgument1;
        PVOID argument2 = dpc->SystemArgument2;
        // The fields were copied under the lock; the routine runs unlocked so it can take the
        // dispatcher lock itself.
        lock.unlock();
        CurrentIrql() = DISPATCH_LEVEL;
        routine(dpc, context, argument1, argument2);
        // A routine must return at the IRQL it was called at.
        if (CurrentIrql() != DISPATCH_LEVEL) {
            Fatal("a DPC returned at IRQL %u", CurrentIrql());
        }
        CurrentIrql() = PASSIVE_LEVEL;
        lock.lock();
        running_ = false;
        if (queue_.empty()) {
            dispatcher.NotifySettledLocked();
            dispatcher.NotifyChangedLocked();
        }
    }
}

}  // namespace kernel::detail

VOID KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext)
{
    // Zeroing leaves DpcData null, so a new DPC counts as not queued.
    RtlZeroMemory(dpc, sizeof(*dpc));
    dpc->DeferredRoutine = deferredRoutine;
    dpc->DeferredContext = deferredContext;
}

BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2)
{
    return kernel::detail::DpcQueue::Instance().Insert(dpc, systemArgument1, systemArgument2) ? TRUE : FALSE;
}

BOOLEAN KeRemoveQueueDpc(PRKDPC dpc) { return kernel::detail::DpcQueue::Instance().Remove(dpc) ? TRUE : FALSE; }

VOID KeFlushQueuedDpcs() { kernel::detail::DpcQueue::Instance().Flush(); }
