// IRQL tracking and spin locks. A spin lock holds the owning thread object, so a
// second acquire by the same thread (a hang on the platform) is reported.
#include "platform/kernel/SpinLock.h"

#include "platform/kernel/Threads.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"

#include <thread>

namespace kernel::detail {

KIRQL& CurrentIrql()
{
    thread_local KIRQL irql = PASSIVE_LEVEL;
    return irql;
}

void RequireIrqlAtMost(KIRQL maxIrql, const char* what)
{
    if (CurrentIrql() > maxIrql) {
        Fatal("%s at IRQL %u (at most %u allowed)", what, CurrentIrql(), maxIrql);
    }
}

}  // namespace kernel::detail

using kernel::detail::CurrentIrql;
using kernel::detail::Fatal;

KIRQL KeGetCurrentIrql() { return CurrentIrql(); }

VOID KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql)
{
    if (newIrql < CurrentIrql()) {
        Fatal("KeRaiseIrql to %u below the current IRQL %u", newIrql, CurrentIrql());
    }
    *oldIrql = CurrentIrql();
    CurrentIrql() = newIrql;
}

VOID KeLowerIrql(KIRQL newIrql)
{
    if (newIrql > CurrentIrql()) {
        Fatal("KeLowerIrql to %u above the current IRQL %u", newIrql, CurrentIrql());
    }
    CurrentIrql() = newIrql;
}

VOID KeInitializeSpinLock(PKSPIN_LOCK spinLock) { __atomic_store_n(spinLock, 0, __ATOMIC_RELEASE); }

VOID KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock)
{
    const ULONG_PTR self = reinterpret_cast<ULONG_PTR>(KeGetCurrentThread());
    if (__atomic_load_n(spinLock, __ATOMIC_RELAXED) == self) {
        Fatal("spin lock %p acquired again by its owner", static_cast<void*>(spinLock));
    }
    for (;;) {
        ULONG_PTR expected = 0;
        if (__atomic_compare_exchange_n(spinLock, &expected, self, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
            return;
        }
        // Host threads can be preempted while holding a lock; spinning without
        // yielding would only burn the holder's time slice.
        std::this_thread::yield();
    }
}

VOID KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK spinLock)
{
    const ULONG_PTR self = reinterpret_cast<ULONG_PTR>(KeGetCurrentThread());
    if (__atomic_load_n(spinLock, __ATOMIC_RELAXED) != self) {
        Fatal("spin lock %p released by a thread that does not hold it", static_cast<void*>(spinLock));
    }
    __atomic_store_n(spinLock, 0, __ATOMIC_RELEASE);
}

VOID KeAcquireSpinLock(PKSPIN_LOCK spinLock, PKIRQL oldIrql)
{
    KeRaiseIrql(DISPATCH_LEVEL, oldIrql);
    KeAcquireSpinLockAtDpcLevel(spinLock);
}

VOID KeReleaseSpinLock(PKSPIN_LOCK spinLock, KIRQL newIrql)
{
    KeReleaseSpinLockFromDpcLevel(spinLock);
    KeLowerIrql(newIrql);
}
