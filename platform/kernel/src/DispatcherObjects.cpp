// Events, mutexes, semaphores and waiting on them (and on threads).
#include "platform/kernel/Dispatcher.h"

#include "platform/kernel/Threads.h"
#include "platform/kernel/src/Dispatcher.h"
#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"
#include "platform/kernel/src/KThread.h"

namespace {

using kernel::detail::Dispatcher;
using kernel::detail::Fatal;

// Size is counted in LONGs.
void InitializeHeader(DISPATCHER_HEADER& header, UCHAR type, UCHAR sizeInLongs, LONG signalState)
{
    header.Type = type;
    header.Absolute = 0;
    header.Size = sizeInLongs;
    header.Inserted = 0;
    header.SignalState = signalState;
    InitializeListHead(&header.WaitListHead);
}

bool IsSignaledFor(const DISPATCHER_HEADER& header, PKTHREAD self)
{
    // Runs under the dispatcher lock as a Wait predicate; any other object type is fatal.
    switch (header.Type) {
    case EventNotificationObject:
    case EventSynchronizationObject:
    case SemaphoreObject:
    case ThreadObject:
        return header.SignalState > 0;
    case MutantObject: {
        const auto& mutex = reinterpret_cast<const KMUTANT&>(header);
        // The owner counts as signaled, so a thread can acquire a mutex it already holds.
        return header.SignalState > 0 || mutex.OwnerThread == self;
    }
    default:
        Fatal("wait on an object of unknown type %u at %p", header.Type, static_cast<const void*>(&header));
    }
}

// What a satisfied wait takes from the object.
void Consume(DISPATCHER_HEADER& header, PKTHREAD self)
{
    // Notification events and threads are left signaled, so every waiter on them passes.
    switch (header.Type) {
    case EventSynchronizationObject:
        // Synchronization events reset, so one set satisfies a single waiter.
        header.SignalState = 0;
        break;
    case SemaphoreObject:
        --header.SignalState;
        break;
    case MutantObject:
        // The state goes from 1 to 0 on the first acquire and below zero on each nested one; after
        // two acquires it is -1, and two releases bring it back to 1.
        --header.SignalState;
        reinterpret_cast<KMUTANT&>(header).OwnerThread = self;
        break;
    default:
        break;
    }
}

LONG SetSignalState(DISPATCHER_HEADER& header, LONG state)
{
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    const LONG previous = header.SignalState;
    header.SignalState = state;
    // Only a positive state can satisfy a waiter, so clearing wakes no one.
    if (state > 0) {
        dispatcher.NotifyChangedLocked();
    }
    return previous;
}

LONG ReadSignalState(const DISPATCHER_HEADER& header)
{
    auto lock = Dispatcher::Instance().Acquire();
    return header.SignalState;
}

}  // namespace

VOID KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state)
{
    const UCHAR objectType = type == NotificationEvent ? EventNotificationObject : EventSynchronizationObject;
    InitializeHeader(event->Header, objectType, sizeof(KEVENT) / sizeof(LONG), state ? 1 : 0);
}

LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait)
{
    UNREFERENCED_PARAMETER(increment);
    UNREFERENCED_PARAMETER(wait);
    // Returns the previous state; increment and wait are ignored.
    return SetSignalState(event->Header, 1);
}

VOID KeClearEvent(PRKEVENT event) { SetSignalState(event->Header, 0); }
LONG KeResetEvent(PRKEVENT event) { return SetSignalState(event->Header, 0); }
LONG KeReadStateEvent(PRKEVENT event) { return ReadSignalState(event->Header); }

VOID KeInitializeMutex(PRKMUTEX mutex, ULONG level)
{
    UNREFERENCED_PARAMETER(level);
    InitializeHeader(mutex->Header, MutantObject, sizeof(KMUTEX) / sizeof(LONG), 1);
    InitializeListHead(&mutex->MutantListEntry);
    mutex->OwnerThread = nullptr;
    mutex->Abandoned = FALSE;
    mutex->ApcDisable = 1;
}

LONG KeReleaseMutex(PRKMUTEX mutex, BOOLEAN wait)
{
    UNREFERENCED_PARAMETER(wait);
    const PKTHREAD self = KeGetCurrentThread();
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    // Fatal if the caller is not the owner or the mutex is already free.
    if (mutex->OwnerThread != self || mutex->Header.SignalState > 0) {
        Fatal("KeReleaseMutex(%p) by a thread that does not own it", static_cast<void*>(mutex));
    }
    const LONG previous = mutex->Header.SignalState;
    // Ownership ends and waiters wake only when the last nested acquire is released.
    if (++mutex->Header.SignalState == 1) {
        mutex->OwnerThread = nullptr;
        dispatcher.NotifyChangedLocked();
    }
    return previous;
}

LONG KeReadStateMutex(PRKMUTEX mutex) { return ReadSignalState(mutex->Header); }

VOID KeInitializeSemaphore(PRKSEMAPHORE semaphore, LONG count, LONG limit)
{
    // A limit of at least 1 and a count between 0 and the limit are required.
    if (limit <= 0 || count < 0 || count > limit) {
        Fatal("KeInitializeSemaphore: count %d and limit %d are inconsistent", static_cast<int>(count),
              static_cast<int>(limit));
    }
    InitializeHeader(semaphore->Header, SemaphoreObject, sizeof(KSEMAPHORE) / sizeof(LONG), count);
    semaphore->Limit = limit;
}

LONG KeReleaseSemaphore(PRKSEMAPHORE semaphore, KPRIORITY increment, LONG adjustment, BOOLEAN wait)
{
    UNREFERENCED_PARAMETER(increment);
    UNREFERENCED_PARAMETER(wait);
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    const LONG previous = semaphore->Header.SignalState;
    // Written as previous > Limit - adjustment so the check cannot overflow; with limit 3, count 2
    // and adjustment 2, 2 > 1 is fatal.
    if (adjustment <= 0 || previous > semaphore->Limit - adjustment) {
        Fatal("KeReleaseSemaphore(%p): count would pass its limit", static_cast<void*>(semaphore));
    }
    semaphore->Header.SignalState = previous + adjustment;
    dispatcher.NotifyChangedLocked();
    return previous;
}

LONG KeReadStateSemaphore(PRKSEMAPHORE semaphore) { return ReadSignalState(semaphore->Header); }

NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON waitReason, KPROCESSOR_MODE waitMode, BOOLEAN alertable,
                               PLARGE_INTEGER timeout)
{
    UNREFERENCED_PARAMETER(waitReason);
    UNREFERENCED_PARAMETER(waitMode);
    UNREFERENCED_PARAMETER(alertable);
    // A zero timeout only polls and is allowed at DISPATCH_LEVEL; a blocking wait needs APC_LEVEL
    // or lower.
    const bool polls = timeout && timeout->QuadPart == 0;
    kernel::detail::RequireIrqlAtMost(polls ? DISPATCH_LEVEL : APC_LEVEL, "KeWaitForSingleObject");
    auto& header = *static_cast<DISPATCHER_HEADER*>(object);
    const PKTHREAD self = KeGetCurrentThread();
    // Such a wait could never finish.
    if (header.Type == ThreadObject && static_cast<PKTHREAD>(object) == self) {
        Fatal("a thread waits for its own end");
    }
    Dispatcher& dispatcher = Dispatcher::Instance();
    auto lock = dispatcher.Acquire();
    std::optional<ULONGLONG> deadline;
    // A null timeout leaves deadline empty, so the wait has no limit.
    if (timeout) {
        deadline = dispatcher.DeadlineLocked(timeout->QuadPart);
    }
    if (!dispatcher.Wait(lock, self, [&] { return IsSignaledFor(header, self); }, deadline)) {
        return STATUS_TIMEOUT;
    }
    // Consumed under the same lock that saw the object signaled, so no other waiter can take it in
    // between.
    Consume(header, self);
    return STATUS_SUCCESS;
}
