/*
 * Tests CUnknown with a small counter object made through STD_CREATE_BODY_. It checks that the
 * last Release destroys the object and frees its pool allocation. It checks that an unknown
 * interface is refused with a null result, that an aggregated inner object counts references on
 * its outer object and gives the outer one as its identity, and that a failed pool allocation is
 * reported.
 */
#include "platform/kernel/host/PoolStats.h"
#include "platform/portcls/PortCls.h"

#include <gtest/gtest.h>

namespace {

DEFINE_GUID(IID_ITestCounter, 0x1A2B3C4D, 0x0001, 0x0002, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A);

DECLARE_INTERFACE_(ITestCounter, IUnknown)
{
    STDMETHOD_(ULONG, Next)(THIS) PURE;
};

int g_destroyed = 0;

class CCounter final : public ITestCounter, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CCounter);
    ~CCounter() override { ++g_destroyed; }
    STDMETHODIMP_(ULONG) Next() override { return ++value_; }

private:
    // No initializer: the first Next returns 1 only because the pool allocation is zero-filled, as
    // the first test checks.
    ULONG value_;
};

// A refused interface nulls the output and returns STATUS_INVALID_PARAMETER rather than deferring
// to CUnknown.
STDMETHODIMP_(NTSTATUS) CCounter::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = QICASTUNKNOWN(ITestCounter*);
    } else if (IsEqualGUID(interfaceId, IID_ITestCounter)) {
        *object = QICAST(ITestCounter*);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CreateCounter(PUNKNOWN* unknown, PUNKNOWN outer)
{
    STD_CREATE_BODY_(CCounter, unknown, outer, NonPagedPool, ITestCounter*);
}

TEST(CUnknown, LastReleaseDeletesTheZeroFilledPoolObject)
{
    g_destroyed = 0;
    PUNKNOWN unknown = nullptr;
    ASSERT_EQ(CreateCounter(&unknown, nullptr), STATUS_SUCCESS);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcCr'), 1u);
    PVOID counter = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_ITestCounter, &counter), STATUS_SUCCESS);
    EXPECT_EQ(static_cast<ITestCounter*>(counter)->Next(), 1u); // the count started at zero
    // Set to non-null first, so that the null check below proves the failed query wrote it.
    PVOID missing = &counter;
    EXPECT_EQ(unknown->QueryInterface(IID_IAdapterPowerManagement, &missing), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(missing, nullptr);
    // The query added a reference, so two drop to one, and the final Release deletes.
    EXPECT_EQ(static_cast<ITestCounter*>(counter)->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcCr'), 0u);
}

TEST(CUnknown, AnAggregatedObjectDelegatesItsIUnknownToTheOuter)
{
    PUNKNOWN outer = nullptr;
    ASSERT_EQ(CreateCounter(&outer, nullptr), STATUS_SUCCESS);
    // The inner object is allocated separately and is not counted by the outer's references.
    auto* inner = new (NonPagedPool, 'TstI') CCounter(outer);
    EXPECT_EQ(inner->GetOuterUnknown(), outer);
    EXPECT_EQ(inner->AddRef(), 2u); // counted on the outer object
    PVOID identity = nullptr;
    ASSERT_EQ(static_cast<ITestCounter*>(inner)->QueryInterface(IID_IUnknown, &identity), STATUS_SUCCESS);
    EXPECT_EQ(identity, outer);
    static_cast<PUNKNOWN>(identity)->Release();
    inner->Release();
    // Its lifetime is its own, so it is deleted explicitly once the references it took on the
    // outer are released.
    delete inner;
    EXPECT_EQ(outer->Release(), 0u);
}

TEST(CUnknown, OutOfPoolGivesInsufficientResources)
{
    // Makes the next allocation under the creation tag fail.
    kernel::InjectPoolFailure('PcCr');
    PUNKNOWN unknown = nullptr;
    EXPECT_EQ(CreateCounter(&unknown, nullptr), STATUS_INSUFFICIENT_RESOURCES);
}

}  // namespace
