// Requests that a kernel-streaming object holds pending until it can finish them,
// cancellable while held. Entry is the holder's record of a request: it has a
// member `PIRP irp` and `ULONG_PTR CancelledInformation() const` (what a
// cancelled request reports, e.g. the bytes already moved).
#pragma once

#include "platform/portcls/PortCls.h"

#include <algorithm>
#include <list>
#include <utility>

namespace portcls::detail {

template <class Entry>
class CIrpQueue {
public:
    CIrpQueue() { KeInitializeSpinLock(&lock_); }
    CIrpQueue(const CIrpQueue&) = delete;
    CIrpQueue& operator=(const CIrpQueue&) = delete;

    // Marks the request pending and holds it (one cancelled already is completed
    // with STATUS_CANCELLED instead). Returns what the dispatch routine returns.
    NTSTATUS Hold(Entry entry)
    {
        const PIRP irp = entry.irp;
        IoMarkIrpPending(irp);
        irp->Tail.Overlay.DriverContext[0] = this;
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        IoSetCancelRoutine(irp, Cancel);
        if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
            KeReleaseSpinLock(&lock_, irql);
            Complete(irp, STATUS_CANCELLED, entry.CancelledInformation());
            return STATUS_PENDING;
        }
        // With the routine already taken by a cancel, it waits for the lock and finds
        // the request here.
        entries_.push_back(std::move(entry));
        KeReleaseSpinLock(&lock_, irql);
        return STATUS_PENDING;
    }

    // Runs action(entries) with the lock held (at DISPATCH_LEVEL) and returns its
    // result; the action must not complete requests (take them out instead).
    template <class Action>
    auto Locked(Action&& action)
    {
        KIRQL irql;
        KeAcquireSpinLock(&lock_, &irql);
        struct Unlock {
            PKSPIN_LOCK lock;
            KIRQL irql;
            ~Unlock() { KeReleaseSpinLock(lock, irql); }
        } unlock{&lock_, irql};
        return action(entries_);
    }

    // Every held request, taken out of the queue.
    std::list<Entry> TakeAll()
    {
        return Locked([](std::list<Entry>& entries) { return std::exchange(entries, std::list<Entry>()); });
    }

    // Completes a request taken out of the queue.
    static void Complete(PIRP irp, NTSTATUS status, ULONG_PTR information)
    {
        // A cancel that already took the routine finds the request gone from the
        // queue and leaves it alone.
        IoSetCancelRoutine(irp, nullptr);
        irp->IoStatus.Status = status;
        irp->IoStatus.Information = information;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
    }

    void CancelAll()
    {
        for (const Entry& entry : TakeAll()) {
            Complete(entry.irp, STATUS_CANCELLED, entry.CancelledInformation());
        }
    }

private:
    static VOID Cancel(PDEVICE_OBJECT deviceObject, PIRP irp)
    {
        UNREFERENCED_PARAMETER(deviceObject);
        auto* queue = static_cast<CIrpQueue*>(irp->Tail.Overlay.DriverContext[0]);
        IoReleaseCancelSpinLock(irp->CancelIrql);
        std::list<Entry> cancelled = queue->Locked([irp](std::list<Entry>& entries) {
            std::list<Entry> taken;
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [irp](const Entry& entry) { return entry.irp == irp; });
            if (it != entries.end()) {
                taken.splice(taken.end(), entries, it);
            }
            return taken;
        });
        for (const Entry& entry : cancelled) {
            Complete(entry.irp, STATUS_CANCELLED, entry.CancelledInformation());
        }
    }

    KSPIN_LOCK lock_;
    std::list<Entry> entries_;
};

}  // namespace portcls::detail
