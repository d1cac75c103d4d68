// IRQL and spin locks. The IRQL is tracked per thread so that blocking at
// DISPATCH_LEVEL, a driver bug, is caught.
#pragma once

#include "platform/kernel/NtDef.h"

typedef ULONG_PTR KSPIN_LOCK, *PKSPIN_LOCK;

KIRQL KeGetCurrentIrql();
// Raising to a lower level or lowering to a higher one is a driver bug.
VOID KeRaiseIrql(KIRQL newIrql, PKIRQL oldIrql);
VOID KeLowerIrql(KIRQL newIrql);

VOID KeInitializeSpinLock(PKSPIN_LOCK spinLock);
// Raises to DISPATCH_LEVEL and takes the lock. Taking a lock the thread already
// holds is a driver bug (it would hang on the platform) and ends the process.
VOID KeAcquireSpinLock(PKSPIN_LOCK spinLock, PKIRQL oldIrql);
VOID KeReleaseSpinLock(PKSPIN_LOCK spinLock, KIRQL newIrql);
// For callers already at DISPATCH_LEVEL.
VOID KeAcquireSpinLockAtDpcLevel(PKSPIN_LOCK spinLock);
VOID KeReleaseSpinLockFromDpcLevel(PKSPIN_LOCK spinLock);
