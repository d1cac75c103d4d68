// Completion and cancellation of requests.
#include "platform/kernel/Io.h"

#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/IrpTable.h"

namespace {

// One lock shared by every IRP's cancellation.
KSPIN_LOCK g_cancelSpinLock = 0;

}  // namespace

VOID IoCompleteRequest(PIRP irp, CCHAR priorityBoost)
{
    UNREFERENCED_PARAMETER(priorityBoost);
    // Null means the IRP is not registered as held by a driver, so a second completion ends the
    // process.
    kernel::detail::IrpRequest* request = kernel::detail::IrpTable::Instance().TakeForCompletion(irp);
    if (!request) {
        kernel::detail::Fatal("IoCompleteRequest(%p): the IRP is not in a driver's hands (completed twice?)",
                              static_cast<void*>(irp));
    }
    request->Complete();
}

PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL cancelRoutine)
{
    // The atomic exchange hands the previous routine to exactly one of the racing callers; the
    // other sees null.
    return __atomic_exchange_n(&irp->CancelRoutine, cancelRoutine, __ATOMIC_SEQ_CST);
}

VOID IoAcquireCancelSpinLock(PKIRQL irql) { KeAcquireSpinLock(&g_cancelSpinLock, irql); }

VOID IoReleaseCancelSpinLock(KIRQL irql) { KeReleaseSpinLock(&g_cancelSpinLock, irql); }

BOOLEAN IoCancelIrp(PIRP irp)
{
    KIRQL irql = PASSIVE_LEVEL;
    IoAcquireCancelSpinLock(&irql);
    irp->Cancel = TRUE;
    // A null routine means the IRP cannot be cancelled right now. Cancel stays set so the driver
    // can notice it.
    const PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (!routine) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    // The routine is called with the cancel spin lock held. As in WDM, the routine itself releases
    // it with CancelIrql.
    irp->CancelIrql = irql;
    routine(IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);
    return TRUE;
}
