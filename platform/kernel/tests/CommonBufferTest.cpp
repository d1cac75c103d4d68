/*
 * Tests the host's common-buffer allocator and the physical-address access built on it. Each
 * allocation gets a page-aligned physical range that stays under a highest address and inside one
 * block of a boundary mask. The range is zero-filled and is counted by OutstandingCommonBuffers
 * until it is freed. PhysicalToVirtual and ReadPhysicalMemory/WritePhysicalMemory reach only the
 * bytes of live buffers. A bus-master DMA adapter allocates through the same allocator, and
 * freeing a pointer that is not a live buffer kills the process.
 */
#include "platform/kernel/Wdm.h"
#include "platform/kernel/host/CommonBuffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommonBuffers, BuffersArePageAlignedZeroFilledAndBelowTheirLimit)
{
    // One allocation request: highest is the last byte address allowed (inclusive), boundaryMask
    // marks the address bits the buffer may span, and fits says whether allocation should succeed.
    struct Case {
        ULONG length;
        ULONGLONG highest;
        ULONGLONG boundaryMask;
        bool fits;
    };
    // A zero length is expected to fail even though every limit would allow it.
    const Case cases[] = {
        {0xC000, 0xFFFFFFFF, ~0ull, true},
        {0x2000, 0x00FFFFFF, 0xFFFF, true},  // inside one 64 KiB block
        {0x20000, 0xFFFFFFFF, 0xFFFF, false}, // larger than the block
        {0x1000, 0x000FFFFF, ~0ull, false},   // below the first megabyte: never handed out
        {0, 0xFFFFFFFF, ~0ull, false},
    };
    std::vector<PVOID> live;
    for (const Case& c : cases) {
        PHYSICAL_ADDRESS physical = {};
        PVOID memory = kernel::AllocateCommonBuffer(c.length, c.highest, c.boundaryMask, &physical);
        EXPECT_EQ(memory != nullptr, c.fits) << std::hex << c.length;
        if (!memory) {
            // A failed allocation must leave the physical address zeroed, not partly written.
            EXPECT_EQ(physical.QuadPart, 0);
            continue;
        }
        live.push_back(memory);
        const ULONGLONG first = ULONGLONG(physical.QuadPart);
        // Inclusive end, e.g. first 0x100000 with length 0xC000 gives last 0x10BFFF.
        const ULONGLONG last = first + c.length - 1;
        EXPECT_EQ(first % 0x1000, 0u);
        EXPECT_LE(last, c.highest);
        // Bits above the mask must match at both ends, so the range lies in one block: 0x10F000 ^
        // 0x110FFF = 0x1FFFF, and masking with ~0xFFFF leaves 0x10000, a crossing.
        EXPECT_EQ((first ^ last) & ~c.boundaryMask, 0u);
        const auto* bytes = static_cast<const UCHAR*>(memory);
        EXPECT_EQ(std::vector<UCHAR>(bytes, bytes + c.length), std::vector<UCHAR>(c.length, 0));
    }
    // Failed cases must not be counted, so the count equals exactly the successful allocations.
    EXPECT_EQ(kernel::OutstandingCommonBuffers(), live.size());
    for (PVOID memory : live) {
        kernel::FreeCommonBuffer(memory);
    }
    EXPECT_EQ(kernel::OutstandingCommonBuffers(), 0u);
}

// Expects the allocator to be empty on entry, because the first buffer is required at 0x100000,
// the lowest address handed out.
TEST(CommonBuffers, AConstrainedBufferMovesToTheNextBoundary)
{
    PHYSICAL_ADDRESS first = {};
    PHYSICAL_ADDRESS second = {};
    PVOID a = kernel::AllocateCommonBuffer(0xF000, 0xFFFFFFFF, ~0ull, &first);
    PVOID b = kernel::AllocateCommonBuffer(0x2000, 0xFFFFFFFF, 0xFFFF, &second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first.QuadPart, 0x100000);
    // The first buffer covers 0x100000 to 0x10EFFF, and 0x2000 bytes from 0x10F000 would end at
    // 0x110FFF, so the allocator moves to the next 64 KiB block.
    EXPECT_EQ(second.QuadPart, 0x110000); // 0x10F000 would cross 0x110000
    kernel::FreeCommonBuffer(a);
    kernel::FreeCommonBuffer(b);
}

TEST(CommonBuffers, TheDeviceReachesExactlyTheLiveRangeByPhysicalAddress)
{
    PHYSICAL_ADDRESS physical = {};
    auto* memory = static_cast<UCHAR*>(kernel::AllocateCommonBuffer(0x100, 0xFFFFFFFF, ~0ull, &physical));
    ASSERT_NE(memory, nullptr);
    const ULONGLONG base = ULONGLONG(physical.QuadPart);
    struct Case {
        ULONGLONG address;
        SIZE_T length;
        bool inside;
    };
    // 0xFC plus 4 ends on the last byte, 0xFD plus 4 runs one byte past, 0x100 starts past the
    // end, and base - 1 starts one byte before.
    const Case cases[] = {
        {base, 0x100, true}, {base + 0xFC, 4, true}, {base + 0xFD, 4, false},
        {base + 0x100, 1, false}, {base - 1, 2, false},
    };
    for (const Case& c : cases) {
        const PVOID mapped = kernel::PhysicalToVirtual(c.address, c.length);
        EXPECT_EQ(mapped, c.inside ? memory + (c.address - base) : nullptr) << std::hex << c.address;
        ULONG word = 0x12345678;
        // The write length is capped at the 4 bytes of word; the answer must match the mapping
        // case.
        EXPECT_EQ(kernel::WritePhysicalMemory(c.address, &word, c.length < 4 ? c.length : 4), c.inside);
    }
    const ULONG word = 0xCAFEF00D;
    ASSERT_TRUE(kernel::WritePhysicalMemory(base + 8, &word, sizeof word));
    ULONG back = 0;
    ASSERT_TRUE(kernel::ReadPhysicalMemory(base + 8, &back, sizeof back));
    EXPECT_EQ(back, 0xCAFEF00Du);
    // The lowest byte holds the value's low byte 0x0D, so writes land little-endian at the mapped
    // address.
    EXPECT_EQ(memory[8], 0x0D);
    kernel::FreeCommonBuffer(memory);
    EXPECT_EQ(kernel::PhysicalToVirtual(base, 1), nullptr);
    EXPECT_FALSE(kernel::ReadPhysicalMemory(base, &back, 1));
}

TEST(DmaAdapter, ABusMasterAdapterAllocatesWithinItsAddressWidth)
{
    struct Case {
        BOOLEAN master;
        BOOLEAN dma32;
        BOOLEAN dma64;
        bool adapter;
        ULONGLONG highest;
    };
    const Case cases[] = {
        {TRUE, TRUE, FALSE, true, 0xFFFFFFFF},
        {TRUE, FALSE, TRUE, true, 0xFFFFFFFF},
        {TRUE, FALSE, FALSE, true, 0x00FFFFFF},
        {FALSE, TRUE, FALSE, false, 0},
    };
    for (const Case& c : cases) {
        DEVICE_DESCRIPTION description = {};
        description.Version = DEVICE_DESCRIPTION_VERSION;
        description.Master = c.master;
        description.Dma32BitAddresses = c.dma32;
        description.Dma64BitAddresses = c.dma64;
        description.InterfaceType = PCIBus;
        description.MaximumLength = 0x20000;
        ULONG mapRegisters = 0;
        PDMA_ADAPTER adapter = IoGetDmaAdapter(nullptr, &description, &mapRegisters);
        ASSERT_EQ(adapter != nullptr, c.adapter);
        if (!adapter) {
            continue;
        }
        // 0x20000 bytes span 0x20 pages, and the adapter reports one register more.
        EXPECT_EQ(mapRegisters, 0x21u);
        PHYSICAL_ADDRESS logical = {};
        PVOID memory = adapter->DmaOperations->AllocateCommonBuffer(adapter, 0x3000, &logical, FALSE);
        ASSERT_NE(memory, nullptr);
        EXPECT_LE(ULONGLONG(logical.QuadPart) + 0x3000 - 1, c.highest);
        // The adapter's logical address is the allocator's physical address, so it maps back to
        // the returned memory.
        EXPECT_EQ(kernel::PhysicalToVirtual(ULONGLONG(logical.QuadPart), 0x3000), memory);
        adapter->DmaOperations->FreeCommonBuffer(adapter, 0x3000, logical, memory, FALSE);
        adapter->DmaOperations->PutDmaAdapter(adapter);
    }
    EXPECT_EQ(kernel::OutstandingCommonBuffers(), 0u);
}

TEST(CommonBuffersDeathTest, FreeingWhatIsNotACommonBufferEndsTheProcess)
{
    // Runs the death test in a freshly started copy of the binary, not a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int notABuffer = 0;
    // The message is matched as a regular expression against what the dying process writes to
    // stderr.
    EXPECT_DEATH(kernel::FreeCommonBuffer(&notABuffer), "not a live common buffer");
}

}  // namespace
