// Deferred procedure calls: run one at a time at DISPATCH_LEVEL on the kernel's
// DPC thread.
#pragma once

#include "platform/kernel/NtDef.h"

struct _KDPC;
typedef VOID (*PKDEFERRED_ROUTINE)(struct _KDPC* dpc, PVOID deferredContext, PVOID systemArgument1,
                                   PVOID systemArgument2);

typedef struct _KDPC {
    UCHAR Type;
    UCHAR Importance;
    USHORT Number;
    LIST_ENTRY DpcListEntry;
    PKDEFERRED_ROUTINE DeferredRoutine;
    PVOID DeferredContext;
    PVOID SystemArgument1;
    PVOID SystemArgument2;
    PVOID DpcData; // non-null while queued
} KDPC, *PKDPC, *PRKDPC;

VOID KeInitializeDpc(PRKDPC dpc, PKDEFERRED_ROUTINE deferredRoutine, PVOID deferredContext);
// FALSE when the DPC is already queued (the arguments are then not changed).
BOOLEAN KeInsertQueueDpc(PRKDPC dpc, PVOID systemArgument1, PVOID systemArgument2);
// TRUE when the DPC was queued and has been taken off the queue.
BOOLEAN KeRemoveQueueDpc(PRKDPC dpc);
// Returns when every DPC queued before the call has run.
VOID KeFlushQueuedDpcs();
