/*
 * Wraps one IRP with its stack locations, buffers and completion callback, and counts references
 * to control its lifetime. A sender builds it, sets buffered or neither buffers, caller memory and
 * a completion, then calls Send. Send registers it in IrpTable, runs the top device's dispatch
 * routine on the sender's thread and checks the result. IoCompleteRequest later reaches Complete,
 * which copies buffered output back, invokes the callback once and drops the driver's reference.
 * Release deletes the object at the last reference.
 */
#include "platform/kernel/src/IrpRequest.h"

#include "platform/kernel/src/Fatal.h"
#include "platform/kernel/src/Irql.h"
#include "platform/kernel/src/IrpTable.h"
#include "platform/kernel/src/UserMemory.h"

#include <cstring>

namespace kernel::detail {

namespace {

constexpr CSHORT kIoTypeIrp = 6;

}  // namespace

// There is one location per StackSize (at least 1), and the current location starts at the last
// one. For example, StackSize 3 gives CurrentLocation 3 and a current pointer of &stack_[2].
IrpRequest::IrpRequest(PDEVICE_OBJECT device, PFILE_OBJECT file, UCHAR majorFunction, UCHAR minorFunction)
    : stack_(device->StackSize > 0 ? static_cast<size_t>(device->StackSize) : 1u), device_(device), file_(file)
{
    irp_.Type = kIoTypeIrp;
    irp_.Size = sizeof(IRP);
    irp_.StackCount = static_cast<CHAR>(stack_.size());
    irp_.CurrentLocation = static_cast<CHAR>(stack_.size());
    // Requests tied to a file count as user mode, which decides whether caller memory is in effect
    // during dispatch.
    irp_.RequestorMode = file ? UserMode : KernelMode;
    InitializeListHead(&irp_.ThreadListEntry);
    InitializeListHead(&irp_.Tail.Overlay.ListEntry);
    irp_.Tail.Overlay.CurrentStackLocation = &stack_.back();
    irp_.Tail.Overlay.OriginalFileObject = file;
    irp_.Tail.Overlay.Thread = KeGetCurrentThread();
    IO_STACK_LOCATION& stack = Stack();
    stack.MajorFunction = majorFunction;
    stack.MinorFunction = minorFunction;
    stack.DeviceObject = device;
    stack.FileObject = file;
}

void IrpRequest::SetBuffered(const void* input, ULONG inLength, void* output, ULONG outLength)
{
    buffered_ = true;
    callerOutput_ = output;
    outputLength_ = outLength;
    // One system buffer is sized by the larger length. With input 10 and output 100, 100 bytes are
    // rounded up to slots, the input is copied to the front and the rest stays zeroed.
    const size_t bytes = inLength > outLength ? inLength : outLength;
    if (bytes > 0) {
        const size_t slots = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        systemBuffer_.reset(new std::max_align_t[slots]());
        if (inLength > 0) {
            std::memcpy(systemBuffer_.get(), input, inLength);
        }
    }
    // Null when both lengths are 0.
    irp_.AssociatedIrp.SystemBuffer = systemBuffer_.get();
}

void IrpRequest::SetNeither(const void* input, void* output)
{
    // With METHOD_NEITHER the driver gets the caller's own pointers, with no copying.
    Stack().Parameters.DeviceIoControl.Type3InputBuffer = const_cast<void*>(input);
    irp_.UserBuffer = output;
}

void IrpRequest::Send()
{
    // This reference is taken before Register, so the table never holds the request without the
    // driver's reference. Complete drops it.
    AddRef(); // the driver's, until it completes the IRP
    IrpTable::Instance().Register(this);
    const UCHAR major = Stack().MajorFunction;
    NTSTATUS status;
    {
        // The dispatch routine runs in the sender's context: its memory is the
        // caller's user memory until the routine returns, also when it pends.
        const CallerMemoryScope caller(irp_.RequestorMode == UserMode ? &callerMemory_ : nullptr);
        // The dispatch runs synchronously on the sender's thread.
        status = device_->DriverObject->MajorFunction[major](device_, &irp_);
    }
    // The checks run after the caller memory scope has ended.
    CheckDispatchResult(status);
    Release();
}

void IrpRequest::CheckDispatchResult(NTSTATUS status)
{
    const UCHAR major = Stack().MajorFunction;
    // A dispatch routine must return at PASSIVE_LEVEL.
    if (CurrentIrql() != PASSIVE_LEVEL) {
        Fatal("dispatch routine for major function 0x%02x returned at IRQL %u", major, CurrentIrql());
    }
    // STATUS_PENDING requires IoMarkIrpPending. Any other status requires that completion already
    // happened, which completed_ records atomically.
    if (status == STATUS_PENDING) {
        if ((Stack().Control & SL_PENDING_RETURNED) == 0) {
            Fatal("dispatch routine for major function 0x%02x returned STATUS_PENDING without IoMarkIrpPending",
                  major);
        }
    } else if (!completed_.load()) {
        Fatal("dispatch routine for major function 0x%02x returned 0x%08x without completing the IRP", major,
              static_cast<unsigned>(status));
    }
}

void IrpRequest::Complete()
{
    // The cancel routine must be cleared before completion, or a later cancel could call it on a
    // finished IRP.
    if (irp_.CancelRoutine) {
        Fatal("IRP %p completed with its cancel routine still set", static_cast<void*>(&irp_));
    }
    if (buffered_ && callerOutput_) {
        const ULONG_PTR information = irp_.IoStatus.Information;
        // For example, an 8-byte output buffer with Information 16 ends the process.
        if (information > outputLength_) {
            Fatal("IRP %p reports %lu reply bytes for an output buffer of %u", static_cast<void*>(&irp_),
                  static_cast<unsigned long>(information), outputLength_);
        }
        if (information > 0) {
            std::memcpy(callerOutput_, systemBuffer_.get(), information);
        }
    }
    irp_.PendingReturned = (Stack().Control & SL_PENDING_RETURNED) ? TRUE : FALSE;
    const IoResult result{irp_.IoStatus.Status, irp_.IoStatus.Information};
    // completed_ is set before the callback, so CheckDispatchResult sees the completion even if it
    // happens on another thread.
    completed_.store(true);
    // The callback is moved out, so it runs at most once.
    const IoCompletion done = std::move(done_);
    if (done) {
        done(result);
    }
    Release();
}

void IrpRequest::Release()
{
    // fetch_sub returns the previous count, so 1 marks the last reference.
    if (references_.fetch_sub(1) == 1) {
        delete this;
    }
}

}  // namespace kernel::detail
