// Fast mutexes: exclusive, not recursive, held at APC_LEVEL.
#include "platform/kernel/Dispatcher.h"

#include "platform/kernel/SpinLock.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/src/Dispatcher.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"

namespace {

using kernel::detail::Dispatcher;
using kernel::detail::Fatal;

// Called only with the dispatcher lock held, after the mutex was seen free. Count 0 marks it held.
// The IRQL from before the raise to APC_LEVEL is saved in the mutex so that the release can
// restore it.
void TakeOwnership(PFAST_MUTEX fastMutex, PKTHREAD self)
{
    fastMutex->Count = 0;
    fastMutex->Owner = self;
    KIRQL oldIrql = PASSIVE_LEVEL;
    KeRaiseIrql(APC_LEVEL, &oldIrql);
    fastMutex->OldIrql = oldIrql;
}

}  // namespace

// Count 1 means free and 0 means held. Contention counts acquires that had to wait.
VOID ExInitializeFastMutex(PFAST_MUTEX fastMutex)
{
    fastMutex->Count = 1;
    fastMutex->Owner = nullptr;
    fastMutex->Contention = 0;
    KeInitializeEvent(&fastMutex->Event, SynchronizationEvent, FALSE);
    fastMutex->OldIrql = PASSIVE_LEVEL;
}

VOID ExAcquireFastMutex(PFAST_MUTEX fastMutex)
{
    kernel::detail::RequireIrqlAtMost(APC_LEVEL, "ExAcquireFastMutex");
    const PKTHREAD self = KeGetCurrentThread();
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    // A recursive acquire would wait forever on the caller itself, so it ends the process instead.
    if (fastMutex->Owner == self) {
        Fatal("fast mutex %p acquired again by its owner", static_cast<void*>(fastMutex));
    }
    // Contention is counted at most once per acquire, before the wait, and only when the mutex is
    // already held.
    if (fastMutex->Count != 1) {
        ++fastMutex->Contention;
    }
    dispatcher.Wait(lock, self, [fastMutex] { return fastMutex->Count == 1; }, std::nullopt);
    // Ownership is taken straight after the predicate holds, still under the lock, so no other
    // acquirer can take the mutex in between.
    TakeOwnership(fastMutex, self);
}

// Never waits and never counts contention. An owner that tries again gets FALSE, because Count is
// 0.
BOOLEAN ExTryToAcquireFastMutex(PFAST_MUTEX fastMutex)
{
    kernel::detail::RequireIrqlAtMost(APC_LEVEL, "ExTryToAcquireFastMutex");
    const PKTHREAD self = KeGetCurrentThread();
    auto lock = Dispatcher::Instance().Acquire();
    if (fastMutex->Count != 1) {
        return FALSE;
    }
    TakeOwnership(fastMutex, self);
    return TRUE;
}

VOID ExReleaseFastMutex(PFAST_MUTEX fastMutex)
{
    const PKTHREAD self = KeGetCurrentThread();
    Dispatcher& dispatcher = Dispatcher::Instance();
    KIRQL oldIrql = PASSIVE_LEVEL;
    {
        auto lock = dispatcher.Acquire();
        if (fastMutex->Owner != self) {
            Fatal("fast mutex %p released by a thread that does not own it", static_cast<void*>(fastMutex));
        }
        // OldIrql is read before Count goes back to 1. After that, another thread may acquire the
        // mutex and overwrite it.
        oldIrql = static_cast<KIRQL>(fastMutex->OldIrql);
        fastMutex->Owner = nullptr;
        fastMutex->Count = 1;
        dispatcher.NotifyChangedLocked();
    }
    // The IRQL is lowered only after the dispatcher lock is dropped and waiters have been
    // notified.
    KeLowerIrql(oldIrql);
}
