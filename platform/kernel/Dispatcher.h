// Dispatcher objects (events, mutexes, semaphores, threads) and waiting on them,
// plus fast mutexes. Objects live in driver memory; the kernel keeps no state of
// its own for them, so they need no teardown.
#pragma once

#include "platform/kernel/NtDef.h"

typedef struct _DISPATCHER_HEADER {
    UCHAR Type; // one of the KOBJECTS values
    UCHAR Absolute;
    UCHAR Size;
    UCHAR Inserted;
    LONG SignalState;
    LIST_ENTRY WaitListHead;
} DISPATCHER_HEADER;

typedef enum _KOBJECTS {
    EventNotificationObject = 0,
    EventSynchronizationObject = 1,
    MutantObject = 2,
    SemaphoreObject = 5,
    ThreadObject = 6,
} KOBJECTS;

typedef enum _EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 } EVENT_TYPE;

typedef enum _KWAIT_REASON {
    Executive = 0,
    FreePage,
    PageIn,
    PoolAllocation,
    DelayExecution,
    Suspended,
    UserRequest,
} KWAIT_REASON;

typedef struct _KTHREAD KTHREAD, *PKTHREAD, *PRKTHREAD;

typedef struct _KEVENT {
    DISPATCHER_HEADER Header;
} KEVENT, *PKEVENT, *PRKEVENT;

typedef struct _KMUTANT {
    DISPATCHER_HEADER Header; // SignalState 1 = free, <= 0 = owned (recursion depth)
    LIST_ENTRY MutantListEntry;
    PKTHREAD OwnerThread;
    BOOLEAN Abandoned;
    UCHAR ApcDisable;
} KMUTANT, *PKMUTANT, KMUTEX, *PKMUTEX, *PRKMUTEX;

typedef struct _KSEMAPHORE {
    DISPATCHER_HEADER Header;
    LONG Limit;
} KSEMAPHORE, *PKSEMAPHORE, *PRKSEMAPHORE;

typedef struct _FAST_MUTEX {
    LONG Count; // 1 = free
    PKTHREAD Owner;
    ULONG Contention;
    KEVENT Event;
    ULONG OldIrql;
} FAST_MUTEX, *PFAST_MUTEX;

// Events.
VOID KeInitializeEvent(PRKEVENT event, EVENT_TYPE type, BOOLEAN state);
// Returns the previous signal state.
LONG KeSetEvent(PRKEVENT event, KPRIORITY increment, BOOLEAN wait);
VOID KeClearEvent(PRKEVENT event);
LONG KeResetEvent(PRKEVENT event);
LONG KeReadStateEvent(PRKEVENT event);

// Mutexes: recursive for their owner; releasing a mutex one does not own is a
// driver bug and ends the process.
VOID KeInitializeMutex(PRKMUTEX mutex, ULONG level);
LONG KeReleaseMutex(PRKMUTEX mutex, BOOLEAN wait);
LONG KeReadStateMutex(PRKMUTEX mutex);

// Semaphores. Releasing beyond the limit is a driver bug and ends the process.
VOID KeInitializeSemaphore(PRKSEMAPHORE semaphore, LONG count, LONG limit);
LONG KeReleaseSemaphore(PRKSEMAPHORE semaphore, KPRIORITY increment, LONG adjustment, BOOLEAN wait);
LONG KeReadStateSemaphore(PRKSEMAPHORE semaphore);

// Waits for an event, mutex, semaphore or thread (signalled when it has ended).
// timeout: null = for ever, negative = relative 100 ns units, positive = absolute
// system time, zero = test only. Returns STATUS_SUCCESS or STATUS_TIMEOUT.
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON waitReason, KPROCESSOR_MODE waitMode,
                               BOOLEAN alertable, PLARGE_INTEGER timeout);

// Fast mutexes: not recursive (a second acquire by the owner is a driver bug and
// ends the process); they raise the IRQL to APC_LEVEL while held.
VOID ExInitializeFastMutex(PFAST_MUTEX fastMutex);
VOID ExAcquireFastMutex(PFAST_MUTEX fastMutex);
BOOLEAN ExTryToAcquireFastMutex(PFAST_MUTEX fastMutex);
VOID ExReleaseFastMutex(PFAST_MUTEX fastMutex);
