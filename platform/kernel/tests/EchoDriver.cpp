/*
 * Implements the echo test driver: DriverEntry creates \Device\Echo with the link \DosDevices\Echo
 * and installs the dispatch routines. DeviceControl answers each control code either at once or by
 * pending the request. A pended request sits in one slot guarded by g_lock. That slot is shared by
 * the cancel routines and by CompletePending, which the tests call, so whichever takes it first
 * completes it. A slowly cancelled request moves to a second slot until CompleteCancelled runs.
 */
#include "EchoDriver.h"

#include <cstring>

namespace echo {

namespace {

// The request most recently pended, guarded by g_lock.
PIRP g_pending = nullptr;
// Guarded by g_lock like g_pending.
PIRP g_cancelled = nullptr; // a kPendSlowCancel request handed over by its cancel routine
void (*g_beforeCancelRoutine)(PIRP) = nullptr;
KSPIN_LOCK g_lock = 0;
UNICODE_STRING g_lastCreateName{};
// 64 characters, so a longer create name is cut to the 128 bytes set as MaximumLength.
WCHAR g_lastCreateBuffer[64];

NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information)
{
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

VOID CancelPending(PDEVICE_OBJECT, PIRP irp)
{
    // Entered holding the cancel spin lock, which is released first at the IRQL saved in
    // CancelIrql.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    KIRQL irql;
    KeAcquireSpinLock(&g_lock, &irql);
    // Clears the slot only if it still holds this request, so CompletePending cannot complete it a
    // second time.
    if (g_pending == irp) {
        g_pending = nullptr;
    }
    KeReleaseSpinLock(&g_lock, irql);
    // Completed after g_lock is released.
    Complete(irp, STATUS_CANCELLED, 0);
}

// Unlike CancelPending this does not complete the request; it parks it for CompleteCancelled.
VOID CancelSlowly(PDEVICE_OBJECT, PIRP irp)
{
    IoReleaseCancelSpinLock(irp->CancelIrql);
    KIRQL irql;
    KeAcquireSpinLock(&g_lock, &irql);
    if (g_pending == irp) {
        g_pending = nullptr;
    }
    g_cancelled = irp;
    KeReleaseSpinLock(&g_lock, irql);
}

NTSTATUS Pend(PIRP irp, PDRIVER_CANCEL cancelRoutine)
{
    // Marked pending before anything can complete it, since the routine always returns
    // STATUS_PENDING.
    IoMarkIrpPending(irp);
    // The hook runs before any cancel routine is set, opening the window in which a test can
    // cancel.
    if (g_beforeCancelRoutine) {
        g_beforeCancelRoutine(irp);
    }
    KIRQL irql;
    KeAcquireSpinLock(&g_lock, &irql);
    g_pending = irp;
    // Set under g_lock so CompletePending sees the slot and the routine together.
    IoSetCancelRoutine(irp, cancelRoutine);
    // Cancelled before the routine was set: IoCancelIrp found none to call, so
    // nobody else completes the request.
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
        g_pending = nullptr;
        KeReleaseSpinLock(&g_lock, irql);
        Complete(irp, STATUS_CANCELLED, 0);
        // Still STATUS_PENDING because the request was already marked pending.
        return STATUS_PENDING;
    }
    KeReleaseSpinLock(&g_lock, irql);
    return STATUS_PENDING;
}

NTSTATUS DeviceControl(PDEVICE_OBJECT device, PIRP irp)
{
    // Counts every control request, unknown codes included.
    ++static_cast<Extension*>(device->DeviceExtension)->requests;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    const auto& parameters = stack->Parameters.DeviceIoControl;
    auto* buffer = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
    switch (parameters.IoControlCode) {
    case kReverse: {
        const ULONG n = parameters.InputBufferLength;
        // Swaps around the middle in place, e.g. n = 5 swaps 0 with 4 and 1 with 3 and leaves 2; n
        // of 0 or 1 swaps nothing.
        for (ULONG i = 0; i < n / 2; ++i) {
            const UCHAR t = buffer[i];
            buffer[i] = buffer[n - 1 - i];
            buffer[n - 1 - i] = t;
        }
        return Complete(irp, STATUS_SUCCESS, n);
    }
    case kFailWithReply: {
        const ULONG reply = 0xE000000D;
        RtlCopyMemory(buffer, &reply, sizeof(reply));
        return Complete(irp, STATUS_INVALID_PARAMETER, sizeof(reply));
    }
    case kDescribe: {
        Description description{reinterpret_cast<ULONG_PTR>(buffer), parameters.InputBufferLength,
                                parameters.OutputBufferLength, 0};
        // The first input word is read before the description overwrites the same buffer, so this
        // order is required.
        RtlCopyMemory(&description.firstInputWord, buffer, sizeof(ULONG));
        RtlCopyMemory(buffer, &description, sizeof(description));
        return Complete(irp, STATUS_SUCCESS, sizeof(description));
    }
    case kNeither: {
        auto* out = static_cast<ULONG_PTR*>(irp->UserBuffer);
        // Both pointers are written straight into the caller's buffer, with no system buffer in
        // between.
        out[0] = reinterpret_cast<ULONG_PTR>(parameters.Type3InputBuffer);
        out[1] = reinterpret_cast<ULONG_PTR>(irp->UserBuffer);
        return Complete(irp, STATUS_SUCCESS, 0x1234);
    }
    case kPend:
        return Pend(irp, CancelPending);
    case kPendSlowCancel:
        return Pend(irp, CancelSlowly);
    default:
        return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

NTSTATUS Create(PDEVICE_OBJECT, PIRP irp)
{
    const UNICODE_STRING& name = IoGetCurrentIrpStackLocation(irp)->FileObject->FileName;
    // Re-pointed each time so the copy always lands in the static buffer.
    g_lastCreateName.Buffer = g_lastCreateBuffer;
    g_lastCreateName.MaximumLength = sizeof(g_lastCreateBuffer);
    RtlCopyUnicodeString(&g_lastCreateName, &name);
    return Complete(irp, STATUS_SUCCESS, 0);
}

NTSTATUS Succeed(PDEVICE_OBJECT, PIRP irp) { return Complete(irp, STATUS_SUCCESS, 0); }

VOID Unload(PDRIVER_OBJECT driver)
{
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u"\\DosDevices\\Echo");
    // The link is removed before the device it names.
    IoDeleteSymbolicLink(&link);
    // Deletes only the first device, the one DriverEntry created.
    if (driver->DeviceObject) { // a test may have deleted it
        IoDeleteDevice(driver->DeviceObject);
    }
}

}  // namespace

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING)
{
    driver->MajorFunction[IRP_MJ_CREATE] = Create;
    driver->MajorFunction[IRP_MJ_CLOSE] = Succeed;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DeviceControl;
    driver->DriverUnload = Unload;
    KeInitializeSpinLock(&g_lock);
    UNICODE_STRING name;
    UNICODE_STRING link;
    RtlInitUnicodeString(&name, u"\\Device\\Echo");
    RtlInitUnicodeString(&link, u"\\DosDevices\\Echo");
    PDEVICE_OBJECT device = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(Extension), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    if (NT_SUCCESS(status)) {
        device->Flags &= ~DO_DEVICE_INITIALIZING;
        // The link is created only when the device exists, and its status becomes DriverEntry's
        // result.
        status = IoCreateSymbolicLink(&link, &name);
    }
    return status;
}

bool CompletePending(NTSTATUS status, ULONG replyWord)
{
    KIRQL irql;
    KeAcquireSpinLock(&g_lock, &irql);
    PIRP irp = g_pending;
    g_pending = nullptr;
    // A null result means a cancel routine owns the request; the slot is still emptied, so a later
    // call finds nothing.
    if (irp && !IoSetCancelRoutine(irp, nullptr)) {
        irp = nullptr; // being cancelled; the cancel routine completes it
    }
    KeReleaseSpinLock(&g_lock, irql);
    if (!irp) {
        return false;
    }
    // The reply word is written to the system buffer and reported as four bytes of Information.
    std::memcpy(irp->AssociatedIrp.SystemBuffer, &replyWord, sizeof(replyWord));
    Complete(irp, status, sizeof(replyWord));
    return true;
}

// Returns false when no slowly cancelled request is waiting, so each parked request is completed
// only once.
bool CompleteCancelled()
{
    KIRQL irql;
    KeAcquireSpinLock(&g_lock, &irql);
    PIRP irp = g_cancelled;
    g_cancelled = nullptr;
    KeReleaseSpinLock(&g_lock, irql);
    if (!irp) {
        return false;
    }
    Complete(irp, STATUS_CANCELLED, 0);
    return true;
}

void SetBeforeCancelRoutine(void (*hook)(PIRP irp)) { g_beforeCancelRoutine = hook; }

const UNICODE_STRING& LastCreateName() { return g_lastCreateName; }

}  // namespace echo
