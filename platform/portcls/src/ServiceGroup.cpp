// Service groups: a sink that, when asked for service, services its members from
// a DPC.
#include "platform/portcls/PortCls.h"

#include <vector>

namespace {

// Pool tag for the group allocated in PcNewServiceGroup.
constexpr ULONG kServiceGroupTag = 'PcSg';

// Keeps referenced service sinks and serves them from one DPC. Because QueryInterface also answers
// IServiceSink, a group can itself be a member of another group.
class CServiceGroup final : public IServiceGroup, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();

    explicit CServiceGroup(PUNKNOWN outerUnknown) : CUnknown(outerUnknown)
    {
        KeInitializeSpinLock(&lock_);
        // The object itself is the DPC context, which ServiceDpc casts back.
        KeInitializeDpc(&dpc_, ServiceDpc, this);
    }

    // Drops the reference AddMember took on each member still listed.
    ~CServiceGroup() override
    {
        for (PSERVICESINK member : members_) {
            member->Release();
        }
    }

    STDMETHODIMP_(void) RequestService() override
    {
        // The queued DPC holds a reference so the group outlives it.
        AddRef();
        // KeInsertQueueDpc returns FALSE when the DPC is already queued. That pending run serves
        // the members and releases only the reference taken for it, so this call gives its own
        // reference back.
        if (!KeInsertQueueDpc(&dpc_, nullptr, nullptr)) {
            Release();
        }
    }

    STDMETHODIMP_(NTSTATUS) AddMember(PSERVICESINK serviceSink) override
    {
        if (!serviceSink) {
            return STATUS_INVALID_PARAMETER;
        }
        // The reference is taken before the lock, so only push_back runs under it. A sink added
        // twice is stored twice and holds two references.
        serviceSink->AddRef();
        KIRQL oldIrql;
        KeAcquireSpinLock(&lock_, &oldIrql);
        members_.push_back(serviceSink);
        KeReleaseSpinLock(&lock_, oldIrql);
        return STATUS_SUCCESS;
    }

    // Removes only the first matching entry, so a sink added twice needs two calls; a sink that is
    // not listed is ignored, and Release runs after the lock is dropped.
    STDMETHODIMP_(void) RemoveMember(PSERVICESINK serviceSink) override
    {
        PSERVICESINK removed = nullptr;
        KIRQL oldIrql;
        KeAcquireSpinLock(&lock_, &oldIrql);
        for (auto it = members_.begin(); it != members_.end(); ++it) {
            if (*it == serviceSink) {
                removed = *it;
                members_.erase(it);
                break;
            }
        }
        KeReleaseSpinLock(&lock_, oldIrql);
        if (removed) {
            removed->Release();
        }
    }

private:
    // Runs at DISPATCH_LEVEL, hence the AtDpcLevel lock calls. Each member is referenced under the
    // lock, so a concurrent RemoveMember cannot free it before its RequestService. The final
    // Release returns the reference RequestService took for this queued run.
    static VOID ServiceDpc(PKDPC dpc, PVOID context, PVOID argument1, PVOID argument2)
    {
        UNREFERENCED_PARAMETER(dpc);
        UNREFERENCED_PARAMETER(argument1);
        UNREFERENCED_PARAMETER(argument2);
        auto* group = static_cast<CServiceGroup*>(context);
        // Members are serviced outside the lock: they may add or remove members.
        std::vector<PSERVICESINK> members;
        KeAcquireSpinLockAtDpcLevel(&group->lock_);
        members = group->members_;
        for (PSERVICESINK member : members) {
            member->AddRef();
        }
        KeReleaseSpinLockFromDpcLevel(&group->lock_);
        for (PSERVICESINK member : members) {
            member->RequestService();
            member->Release();
        }
        group->Release();
    }

    KSPIN_LOCK lock_;
    KDPC dpc_;
    std::vector<PSERVICESINK> members_;
};

// Both IDs return the IServiceGroup pointer; every other ID, IUnknown included, goes to CUnknown's
// handling.
STDMETHODIMP_(NTSTATUS) CServiceGroup::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IServiceGroup) || IsEqualGUID(interfaceId, IID_IServiceSink)) {
        *object = static_cast<IServiceGroup*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
}

}  // namespace

NTSTATUS PcNewServiceGroup(PSERVICEGROUP* outServiceGroup, PUNKNOWN outerUnknown)
{
    if (!outServiceGroup) {
        return STATUS_INVALID_PARAMETER;
    }
    // The group's spin lock and KDPC are used from a DPC, so it comes from NonPagedPool.
    auto* group = new (NonPagedPool, kServiceGroupTag) CServiceGroup(outerUnknown);
    if (!group) {
        *outServiceGroup = nullptr;
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The caller's reference; each queued DPC holds a separate one taken in RequestService.
    group->AddRef();
    *outServiceGroup = group;
    return STATUS_SUCCESS;
}
