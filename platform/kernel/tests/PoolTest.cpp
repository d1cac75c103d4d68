/*
 * Tests the host pool allocator: per-tag counts of outstanding allocations and bytes, the
 * placement new that takes a pool type and tag, failure injection for one allocation of a tag, and
 * the death of the process when a block is freed under another tag.
 */
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/PoolStats.h"

#include <gtest/gtest.h>

namespace {

struct Widget {
    explicit Widget(ULONG v) : value(v) {}
    ULONG value;
    // The constructor never sets this, so reading zero shows the pool new zero-filled the memory.
    ULONG untouched;
};

TEST(Pool, OutstandingAllocationsAreCountedPerTag)
{
    PVOID a = ExAllocatePoolWithTag(NonPagedPool, 16, 'TstA');
    PVOID b = ExAllocatePoolWithTag(PagedPool, 32, 'TstA');
    PVOID c = ExAllocatePoolWithTag(NonPagedPool, 8, 'TstB');
    EXPECT_EQ(kernel::OutstandingPoolAllocations('TstA'), 2u);
    // Both pool types count under one tag: 16 + 32 = 48.
    EXPECT_EQ(kernel::OutstandingPoolBytes('TstA'), 48u);
    ExFreePoolWithTag(a, 'TstA');
    // A free without a tag still removes the block from its tag's count.
    ExFreePool(b);
    ExFreePoolWithTag(c, 'TstB');
    EXPECT_EQ(kernel::OutstandingPoolAllocations('TstA'), 0u);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('TstB'), 0u);
}

TEST(Pool, DriverNewZeroFillsAndPlainDeleteReturnsThePoolMemory)
{
    auto* widget = new (NonPagedPool, 'TstW') Widget(7);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->value, 7u);
    EXPECT_EQ(widget->untouched, 0u);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('TstW'), 1u);
    delete widget;
    EXPECT_EQ(kernel::OutstandingPoolAllocations('TstW'), 0u);
}

TEST(Pool, InjectedFailureHitsTheChosenAllocationOnly)
{
    // Counting from zero per tag, allocation 1 fails: first is 0, the new below is 1, third is 2;
    // the 'TstO' allocation does not count.
    kernel::InjectPoolFailure('TstF', 1);
    PVOID first = ExAllocatePoolWithTag(NonPagedPool, 4, 'TstF');
    PVOID other = ExAllocatePoolWithTag(NonPagedPool, 4, 'TstO');
    auto* second = new (NonPagedPool, 'TstF') Widget(1);
    PVOID third = ExAllocatePoolWithTag(NonPagedPool, 4, 'TstF');
    EXPECT_NE(first, nullptr);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(second, nullptr); // no constructor ran
    EXPECT_NE(third, nullptr);
    ExFreePool(first);
    ExFreePool(other);
    ExFreePool(third);
}

TEST(PoolDeathTest, FreeingWithAnotherTagEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PVOID p = ExAllocatePoolWithTag(NonPagedPool, 4, 'TstD');
    EXPECT_DEATH(ExFreePoolWithTag(p, 'Othr'), "allocated with 'TstD'");
    // The death happened in a child process, so this process still owns p and frees it.
    ExFreePool(p);
}

}  // namespace
