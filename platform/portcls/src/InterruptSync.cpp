// Interrupt synchronisation: service routines of an interrupt of the resource list,
// run by the host when the board raises that interrupt, and routines run under the
// same lock at the same level.
#include "platform/portcls/PortCls.h"
#include "platform/portcls/host/PortClsKs.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Pool tag for the allocation in PcNewInterruptSync.
constexpr ULONG kInterruptSyncTag = 'PcIs';

class CInterruptSync;

// Connected objects by vector, in the order they connected. The mutex also keeps
// Disconnect from returning while a service routine of the object runs.
std::mutex& ConnectionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Several objects may share one vector. A multimap keeps objects with equal keys in insertion
// order, which is the order RaiseInterrupt tries them.
std::multimap<ULONG, CInterruptSync*>& Connections()
{
    static std::multimap<ULONG, CInterruptSync*> connections;
    return connections;
}

struct ServiceRoutine {
    PINTERRUPTSYNCROUTINE routine;
    PVOID context;
};

class CInterruptSync final : public IInterruptSync, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();

    // The lock's IRQL is derived once from the interrupt's level, so every routine of this object
    // runs at that same level.
    CInterruptSync(PUNKNOWN outerUnknown, ULONG vector, ULONG level, INTERRUPTSYNCMODE mode)
        : CUnknown(outerUnknown), vector_(vector), irql_(DeviceIrql(level)), mode_(mode)
    {
        KeInitializeSpinLock(&lock_);
    }

    // Removes the object from Connections, so RaiseInterrupt can never reach it after destruction.
    ~CInterruptSync() override { Disconnect(); }

    STDMETHODIMP_(NTSTATUS) CallSynchronizedRoutine(PINTERRUPTSYNCROUTINE routine, PVOID dynamicContext) override
    {
        if (!routine) {
            return STATUS_INVALID_PARAMETER;
        }
        KIRQL oldIrql;
        Lock(&oldIrql);
        const NTSTATUS status = routine(this, dynamicContext);
        Unlock(oldIrql);
        return status;
    }

    // Connecting twice adds only one entry, because connected_ guards the insert.
    STDMETHODIMP_(NTSTATUS) Connect() override
    {
        std::lock_guard lock(ConnectionsMutex());
        if (!connected_) {
            Connections().emplace(vector_, this);
            connected_ = true;
        }
        return STATUS_SUCCESS;
    }

    STDMETHODIMP_(void) Disconnect() override
    {
        std::lock_guard lock(ConnectionsMutex());
        if (!connected_) {
            return;
        }
        // Erases only this object's entry, leaving other objects on the same vector connected.
        auto [first, last] = Connections().equal_range(vector_);
        for (auto it = first; it != last; ++it) {
            if (it->second == this) {
                Connections().erase(it);
                break;
            }
        }
        connected_ = false;
    }

    STDMETHODIMP_(NTSTATUS) RegisterServiceRoutine(PINTERRUPTSYNCROUTINE routine, PVOID dynamicContext,
                                                   BOOLEAN first) override
    {
        if (!routine) {
            return STATUS_INVALID_PARAMETER;
        }
        KIRQL oldIrql;
        Lock(&oldIrql);
        const ServiceRoutine entry{routine, dynamicContext};
        // A routine registered with first set runs before those already registered; otherwise it
        // runs after them.
        routines_.insert(first ? routines_.begin() : routines_.end(), entry);
        Unlock(oldIrql);
        return STATUS_SUCCESS;
    }

    // With ConnectionsMutex held. True when a routine claimed the interrupt.
    bool Service()
    {
        KIRQL oldIrql;
        Lock(&oldIrql);
        bool claimed = false;
        bool again = true;
        // Normal stops at the first routine that returns STATUS_SUCCESS. Repeat finishes the pass
        // and runs the whole list again until a pass in which none claim. Any other mode runs each
        // routine once per pass.
        while (again) {
            again = false;
            for (const ServiceRoutine& entry : routines_) {
                if (entry.routine(this, entry.context) != STATUS_SUCCESS) {
                    continue;
                }
                claimed = true;
                if (mode_ == InterruptSyncModeNormal) {
                    break;
                }
                again = mode_ == InterruptSyncModeRepeat;
            }
        }
        Unlock(oldIrql);
        return claimed;
    }

private:
    // Above DISPATCH_LEVEL, as the platform's device levels are.
    static KIRQL DeviceIrql(ULONG level)
    {
        // Levels at or below DISPATCH_LEVEL are raised to DISPATCH_LEVEL + 1, and levels at or
        // above HIGH_LEVEL are lowered to HIGH_LEVEL - 1.
        return KIRQL(std::clamp<ULONG>(level, DISPATCH_LEVEL + 1, HIGH_LEVEL - 1));
    }

    void Lock(PKIRQL oldIrql)
    {
        // The IRQL is raised first. Since irql_ is always above DISPATCH_LEVEL, the spin lock is
        // then taken with the DPC-level call. Unlock reverses both steps.
        KeRaiseIrql(irql_, oldIrql);
        KeAcquireSpinLockAtDpcLevel(&lock_);
    }

    void Unlock(KIRQL oldIrql)
    {
        KeReleaseSpinLockFromDpcLevel(&lock_);
        KeLowerIrql(oldIrql);
    }

    const ULONG vector_;
    const KIRQL irql_;
    const INTERRUPTSYNCMODE mode_;
    KSPIN_LOCK lock_;
    std::vector<ServiceRoutine> routines_;
    bool connected_ = false; // under ConnectionsMutex
};

STDMETHODIMP_(NTSTATUS) CInterruptSync::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IInterruptSync)) {
        *object = static_cast<IInterruptSync*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
}

}  // namespace

NTSTATUS PcNewInterruptSync(PINTERRUPTSYNC* outInterruptSync, PUNKNOWN outerUnknown, PRESOURCELIST resourceList,
                            ULONG resourceIndex, INTERRUPTSYNCMODE mode)
{
    if (!outInterruptSync) {
        return STATUS_INVALID_PARAMETER;
    }
    *outInterruptSync = nullptr;
    // Only the modes from InterruptSyncModeNormal through InterruptSyncModeRepeat are accepted.
    if (!resourceList || mode < InterruptSyncModeNormal || mode > InterruptSyncModeRepeat) {
        return STATUS_INVALID_PARAMETER;
    }
    // The vector and level come from the translated interrupt at resourceIndex. The new object
    // still has to be connected before RaiseInterrupt reaches it.
    const PCM_PARTIAL_RESOURCE_DESCRIPTOR interrupt = resourceList->FindTranslatedInterrupt(resourceIndex);
    if (!interrupt) {
        return STATUS_INVALID_PARAMETER;
    }
    auto* sync = new (NonPagedPool, kInterruptSyncTag)
        CInterruptSync(outerUnknown, interrupt->u.Interrupt.Vector, interrupt->u.Interrupt.Level, mode);
    if (!sync) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The reference is the caller's.
    sync->AddRef();
    *outInterruptSync = sync;
    return STATUS_SUCCESS;
}

namespace portcls {

bool RaiseInterrupt(ULONG vector)
{
    std::lock_guard lock(ConnectionsMutex());
    auto [first, last] = Connections().equal_range(vector);
    for (auto it = first; it != last; ++it) {
        // Objects are tried in connection order, and the first one that claims ends the search.
        // False means no object is connected to the vector, or none claimed.
        if (it->second->Service()) {
            return true;
        }
    }
    return false;
}

}  // namespace portcls
