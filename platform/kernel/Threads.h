// System threads. Each runs its routine on its own host thread at PASSIVE_LEVEL.
#pragma once

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/NtDef.h"
#include "platform/kernel/Object.h"

typedef struct _KTHREAD ETHREAD, *PETHREAD;
typedef VOID (*PKSTART_ROUTINE)(PVOID startContext);

typedef struct _CLIENT_ID {
    HANDLE UniqueProcess;
    HANDLE UniqueThread;
} CLIENT_ID, *PCLIENT_ID;

// Creates a thread running startRoutine(startContext) and gives a handle to it
// (close it with ZwClose). objectAttributes, processHandle and clientId may be null.
NTSTATUS PsCreateSystemThread(PHANDLE threadHandle, ULONG desiredAccess, POBJECT_ATTRIBUTES objectAttributes,
                              HANDLE processHandle, PCLIENT_ID clientId, PKSTART_ROUTINE startRoutine,
                              PVOID startContext);
// Ends the calling system thread; never returns. Returning from the start routine
// ends the thread as well.
[[noreturn]] NTSTATUS PsTerminateSystemThread(NTSTATUS exitStatus);

// Any thread that calls into the kernel has a thread object, system thread or not.
PKTHREAD KeGetCurrentThread();
PETHREAD PsGetCurrentThread();
// Returns the previous priority (0..31; system threads start at 8).
KPRIORITY KeSetPriorityThread(PKTHREAD thread, KPRIORITY priority);
KPRIORITY KeQueryPriorityThread(PKTHREAD thread);

inline constexpr KPRIORITY LOW_PRIORITY = 0;
inline constexpr KPRIORITY LOW_REALTIME_PRIORITY = 16;
inline constexpr KPRIORITY HIGH_PRIORITY = 31;
