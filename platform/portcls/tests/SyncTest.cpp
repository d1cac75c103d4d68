// Service groups and interrupt synchronisation.
#include "platform/kernel/host/PoolStats.h"
#include "platform/portcls/PortCls.h"
#include "platform/portcls/host/PortClsKs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests that a service group calls RequestService on each of its members from a DPC at
// DISPATCH_LEVEL and stops calling a member once it is removed. They also test that an interrupt
// sync object runs its registered routines only while connected, in the order and number its mode
// sets. CCountingSink counts how often it is serviced and records the IRQL at which this happens.
// LoggingIsr appends its index and IRQL to a shared IsrLog, and it claims the interrupt only for
// the index in claimAt, while repeatClaims lasts. The InterruptSyncTest fixture builds a
// one-interrupt resource list before each test, and TearDown checks that no 'PcIs' allocations
// remain.
class CCountingSink final : public IServiceSink, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CCountingSink);

    STDMETHODIMP_(void) RequestService() override
    {
        ++serviced;
        irql = KeGetCurrentIrql();
    }

    int serviced = 0;
    KIRQL irql = PASSIVE_LEVEL;
};

// Answers IID_IServiceSink itself, adding a reference the caller must release, and passes every
// other interface to CUnknown.
STDMETHODIMP_(NTSTATUS) CCountingSink::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IServiceSink)) {
        *object = static_cast<IServiceSink*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
}

CCountingSink* NewSink()
{
    // There is no outer unknown, so the sink is its own controlling unknown; the 'Test' tag lets
    // the test check for leaks at the end.
    auto* sink = new (NonPagedPool, 'Test') CCountingSink(nullptr);
    // The caller owns this reference and must Release it exactly once.
    sink->AddRef();
    return sink;
}

TEST(ServiceGroupTest, RequestServiceServicesEveryMemberAtDispatchLevel)
{
    PSERVICEGROUP group = nullptr;
    ASSERT_EQ(PcNewServiceGroup(&group, nullptr), STATUS_SUCCESS);
    CCountingSink* first = NewSink();
    CCountingSink* second = NewSink();
    ASSERT_EQ(group->AddMember(first), STATUS_SUCCESS);
    ASSERT_EQ(group->AddMember(second), STATUS_SUCCESS);

    group->RequestService();
    // Members run from a DPC, which is why they see DISPATCH_LEVEL, so queued DPCs are flushed
    // before the counts are read.
    KeFlushQueuedDpcs();
    EXPECT_EQ(first->serviced, 1);
    EXPECT_EQ(second->serviced, 1);
    EXPECT_EQ(first->irql, DISPATCH_LEVEL);

    // After removal only the second sink is serviced: first stays at 1 while second reaches 2.
    group->RemoveMember(first);
    group->RequestService();
    KeFlushQueuedDpcs();
    EXPECT_EQ(first->serviced, 1);
    EXPECT_EQ(second->serviced, 2);

    // The group keeps its members alive until it goes.
    second->Release();
    group->Release();
    first->Release();
    // Once every reference is released, no allocation under the sinks' 'Test' tag or the group's
    // 'PcSg' tag may remain.
    EXPECT_EQ(kernel::OutstandingPoolAllocations('Test'), 0u);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcSg'), 0u);
}

// Builds a one-entry CM_RESOURCE_LIST holding a single interrupt descriptor; SetUp passes the same
// list as both the raw and the translated resources.
struct InterruptResources {
    CM_RESOURCE_LIST list{};
    InterruptResources(ULONG vector, ULONG level)
    {
        list.Count = 1;
        list.List[0].InterfaceType = PCIBus;
        list.List[0].PartialResourceList.Count = 1;
        CM_PARTIAL_RESOURCE_DESCRIPTOR& interrupt = list.List[0].PartialResourceList.PartialDescriptors[0];
        interrupt.Type = CmResourceTypeInterrupt;
        interrupt.u.Interrupt.Level = level;
        interrupt.u.Interrupt.Vector = vector;
    }
};

struct IsrLog {
    std::vector<int> calls;
    std::vector<KIRQL> irqls;
    int claimAt = -1; // the routine of this index claims
    // Each call of the claimAt routine decrements this counter, so a value of 1 claims once and
    // then declines.
    int repeatClaims = 0;
};

struct IsrContext {
    IsrLog* log;
    int index;
};

NTSTATUS LoggingIsr(PINTERRUPTSYNC, PVOID context)
{
    auto* isr = static_cast<IsrContext*>(context);
    isr->log->calls.push_back(isr->index);
    isr->log->irqls.push_back(KeGetCurrentIrql());
    // The post-decrement tests the old value, so repeatClaims = 2 gives two STATUS_SUCCESS results
    // and then failures; short-circuiting means other indices never touch the counter.
    if (isr->index == isr->log->claimAt && isr->log->repeatClaims-- > 0) {
        return STATUS_SUCCESS;
    }
    return STATUS_UNSUCCESSFUL;
}

class InterruptSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Vector 23, level 9.
        InterruptResources resources(23, 9);
        ASSERT_EQ(PcNewResourceList(&resources_, nullptr, NonPagedPool, &resources.list, &resources.list),
                  STATUS_SUCCESS);
    }
    void TearDown() override
    {
        resources_->Release();
        EXPECT_EQ(kernel::OutstandingPoolAllocations('PcIs'), 0u);
    }

    PINTERRUPTSYNC NewSync(INTERRUPTSYNCMODE mode)
    {
        PINTERRUPTSYNC sync = nullptr;
        // Index 0 picks the only interrupt descriptor; both contexts are registered with FALSE, so
        // routine 0 runs before routine 1.
        EXPECT_EQ(PcNewInterruptSync(&sync, nullptr, resources_, 0, mode), STATUS_SUCCESS);
        for (IsrContext& context : contexts_) {
            sync->RegisterServiceRoutine(LoggingIsr, &context, FALSE);
        }
        return sync;
    }

    PRESOURCELIST resources_ = nullptr;
    IsrLog log_;
    // The contexts point at log_, so tests reset the log by assigning to it in place, which keeps
    // these pointers valid.
    IsrContext contexts_[2] = {{&log_, 0}, {&log_, 1}};
};

TEST_F(InterruptSyncTest, OnlyAConnectedObjectServicesItsVector)
{
    PINTERRUPTSYNC sync = NewSync(InterruptSyncModeNormal);
    // Before Connect, raising vector 23 is unhandled and reaches no routine.
    EXPECT_FALSE(portcls::RaiseInterrupt(23));
    EXPECT_TRUE(log_.calls.empty());

    ASSERT_EQ(sync->Connect(), STATUS_SUCCESS);
    log_.claimAt = 0;
    log_.repeatClaims = 1;
    // A vector absent from the resource list reaches no routine.
    EXPECT_FALSE(portcls::RaiseInterrupt(24));
    EXPECT_TRUE(portcls::RaiseInterrupt(23));
    // Normal mode stops at the routine that claims.
    EXPECT_EQ(log_.calls, (std::vector<int>{0}));
    // The routine ran above DISPATCH_LEVEL, and afterwards the caller is back at passive level.
    EXPECT_GT(log_.irqls[0], DISPATCH_LEVEL);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);

    sync->Disconnect();
    EXPECT_FALSE(portcls::RaiseInterrupt(23));
    sync->Release();
}

TEST_F(InterruptSyncTest, ModesDecideWhichRoutinesRun)
{
    PINTERRUPTSYNC all = NewSync(InterruptSyncModeAll);
    ASSERT_EQ(all->Connect(), STATUS_SUCCESS);
    log_.claimAt = 0;
    log_.repeatClaims = 1;
    // In All mode, routine 1 still runs even though routine 0 already claimed.
    EXPECT_TRUE(portcls::RaiseInterrupt(23));
    EXPECT_EQ(log_.calls, (std::vector<int>{0, 1}));
    all->Release(); // disconnects

    // Reset in place so that contexts_ still point at log_.
    log_ = IsrLog{};
    PINTERRUPTSYNC repeat = NewSync(InterruptSyncModeRepeat);
    ASSERT_EQ(repeat->Connect(), STATUS_SUCCESS);
    log_.claimAt = 1;
    log_.repeatClaims = 2;
    // Trace: on pass 1, routine 1 claims (2→1); on pass 2 it claims again (1→0); on pass 3 nothing
    // claims and the loop stops, giving six calls.
    EXPECT_TRUE(portcls::RaiseInterrupt(23));
    // Passes repeat until one finds nothing to claim.
    EXPECT_EQ(log_.calls, (std::vector<int>{0, 1, 0, 1, 0, 1}));
    repeat->Release();
}

TEST_F(InterruptSyncTest, RoutinesRegisteredFirstRunFirst)
{
    PINTERRUPTSYNC sync = NewSync(InterruptSyncModeAll);
    IsrContext early{&log_, 7};
    ASSERT_EQ(sync->RegisterServiceRoutine(LoggingIsr, &early, TRUE), STATUS_SUCCESS);
    ASSERT_EQ(sync->Connect(), STATUS_SUCCESS);
    // claimAt stays -1, so nothing claims and the raise reports false, yet the routine registered
    // with TRUE ran ahead of both routines registered with FALSE.
    EXPECT_FALSE(portcls::RaiseInterrupt(23));
    EXPECT_EQ(log_.calls, (std::vector<int>{7, 0, 1}));
    sync->Release();
}

TEST_F(InterruptSyncTest, SynchronizedRoutinesRunAtDeviceLevelAndReturnTheirStatus)
{
    PINTERRUPTSYNC sync = NewSync(InterruptSyncModeNormal);
    IsrContext context{&log_, 5};
    log_.claimAt = 5;
    log_.repeatClaims = 1;
    // No Connect is needed here; the routine's own status comes back: the first call claims (1→0)
    // and the second does not.
    EXPECT_EQ(sync->CallSynchronizedRoutine(LoggingIsr, &context), STATUS_SUCCESS);
    EXPECT_EQ(sync->CallSynchronizedRoutine(LoggingIsr, &context), STATUS_UNSUCCESSFUL);
    ASSERT_EQ(log_.irqls.size(), 2u);
    EXPECT_GT(log_.irqls[0], DISPATCH_LEVEL);
    EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
    sync->Release();
}

TEST_F(InterruptSyncTest, AMissingInterruptResourceIsRefused)
{
    PINTERRUPTSYNC sync = nullptr;
    // Index 1 has no descriptor in the one-entry list, so creation fails and the out pointer stays
    // null.
    EXPECT_EQ(PcNewInterruptSync(&sync, nullptr, resources_, 1, InterruptSyncModeNormal), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(sync, nullptr);
}

}  // namespace
