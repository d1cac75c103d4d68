/*
 * Tests the master DMA channel a wave-cyclic port creates: allocation limits and physical
 * placement, the clamping of the buffer size, copies and their transfer counts, the adapter's
 * common buffers, and creation failing on an exhausted pool. Each test gets a fresh port from the
 * fixture and must release its channels, since teardown checks that no common buffer or pool
 * allocation remains.
 */
#include "platform/kernel/host/CommonBuffers.h"
#include "platform/kernel/host/PoolStats.h"
#include "platform/portcls/PortCls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MasterDmaChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PPORT port = nullptr;
        ASSERT_EQ(PcNewPort(&port, CLSID_PortWaveCyclic), STATUS_SUCCESS);
        // The generic port is queried for its wave-cyclic interface and then released, so port_
        // holds the one reference that TearDown drops.
        ASSERT_EQ(port->QueryInterface(IID_IPortWaveCyclic, reinterpret_cast<PVOID*>(&port_)), STATUS_SUCCESS);
        port->Release();
    }
    void TearDown() override
    {
        port_->Release();
        EXPECT_EQ(kernel::OutstandingCommonBuffers(), 0u);
        EXPECT_EQ(kernel::OutstandingPoolAllocations(), 0u);
    }
    // dma32 FALSE asks for a 24-bit master, which the copy test checks against the physical
    // address.
    PDMACHANNEL NewChannel(ULONG maximumLength, BOOLEAN dma32 = TRUE)
    {
        PDMACHANNEL channel = nullptr;
        EXPECT_EQ(port_->NewMasterDmaChannel(&channel, nullptr, nullptr, maximumLength, dma32, FALSE, Width32Bits,
                                             MaximumDmaSpeed),
                  STATUS_SUCCESS);
        return channel;
    }
    PPORTWAVECYCLIC port_ = nullptr;
};

TEST_F(MasterDmaChannelTest, AllocationsUpToTheMaximumLength)
{
    struct Case {
        ULONG size;
        bool constrained; // not across a 64 KiB boundary
        NTSTATUS status;
    };
    // Against a 0x20000 maximum, sizes up to it succeed, one byte over and zero are invalid, and
    // 0x18000 is larger than 64 KiB and so cannot avoid crossing a boundary, which runs out of
    // resources.
    const Case cases[] = {
        {0xC000, false, STATUS_SUCCESS},
        {0x20000, false, STATUS_SUCCESS},
        {0x8000, true, STATUS_SUCCESS},
        {0x20001, false, STATUS_INVALID_PARAMETER},
        {0, false, STATUS_INVALID_PARAMETER},
        {0x18000, true, STATUS_INSUFFICIENT_RESOURCES},
    };
    PDMACHANNEL channel = NewChannel(0x20000);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->MaximumBufferSize(), 0x20000u);
    for (const Case& c : cases) {
        PHYSICAL_ADDRESS constraint = {};
        constraint.QuadPart = 0xFFFF;
        EXPECT_EQ(channel->AllocateBuffer(c.size, c.constrained ? &constraint : nullptr), c.status)
            << std::hex << c.size;
        if (!NT_SUCCESS(c.status)) {
            EXPECT_EQ(channel->SystemAddress(), nullptr);
            EXPECT_EQ(channel->AllocatedBufferSize(), 0u);
            continue;
        }
        const ULONGLONG physical = ULONGLONG(channel->PhysicalAddress().QuadPart);
        // Every allocation ends below 4 GiB because the channel was created with dma32 TRUE.
        EXPECT_LE(physical + c.size - 1, 0xFFFFFFFFull);
        if (c.constrained) {
            // For example, physical 0x10000 with size 0x8000 ends at 0x17FFF, and both ends shift
            // down to 1.
            EXPECT_EQ(physical >> 16, (physical + c.size - 1) >> 16);
        }
        EXPECT_EQ(kernel::PhysicalToVirtual(physical, c.size), channel->SystemAddress());
        EXPECT_EQ(channel->AllocatedBufferSize(), c.size);
        EXPECT_EQ(channel->BufferSize(), c.size);
        // A second allocation while one is held is refused, so each case frees its buffer before
        // the next.
        EXPECT_EQ(channel->AllocateBuffer(c.size, nullptr), STATUS_INVALID_DEVICE_REQUEST);
        channel->FreeBuffer();
        EXPECT_EQ(channel->PhysicalAddress().QuadPart, 0);
    }
    channel->Release();
}

TEST_F(MasterDmaChannelTest, BufferSizeStaysWithinTheAllocation)
{
    PDMACHANNEL channel = NewChannel(0x10000);
    ASSERT_EQ(channel->AllocateBuffer(0x6000, nullptr), STATUS_SUCCESS);
    // Each pair is the requested size and the expected BufferSize: 0x7000 exceeds the 0x6000
    // allocation and is clamped to it, and 0 stays 0.
    const ULONG sizes[][2] = {{0x3000, 0x3000}, {0x6000, 0x6000}, {0x7000, 0x6000}, {0, 0}};
    for (const auto& size : sizes) {
        channel->SetBufferSize(size[0]);
        EXPECT_EQ(channel->BufferSize(), size[1]);
    }
    channel->Release(); // frees the buffer
}

TEST_F(MasterDmaChannelTest, CopiesArePlainAndCountedAndTheAdapterServesCommonBuffers)
{
    PDMACHANNEL channel = NewChannel(0x1000, FALSE);
    ASSERT_EQ(channel->AllocateBuffer(0x100, nullptr), STATUS_SUCCESS);
    EXPECT_LE(ULONGLONG(channel->PhysicalAddress().QuadPart) + 0xFF, 0x00FFFFFFull); // 24-bit master
    const std::vector<UCHAR> client = {1, 2, 3, 4, 5};
    auto* buffer = static_cast<PUCHAR>(channel->SystemAddress());
    // The copy lands at offset 3, so reading from offset 4 returns client bytes 2 to 5, and
    // TransferCount reports only the latest copy's length.
    channel->CopyTo(buffer + 3, const_cast<UCHAR*>(client.data()), 5);
    EXPECT_EQ(channel->TransferCount(), 5u);
    std::vector<UCHAR> back(4);
    channel->CopyFrom(back.data(), buffer + 4, 4);
    EXPECT_EQ(back, (std::vector<UCHAR>{2, 3, 4, 5}));
    EXPECT_EQ(channel->TransferCount(), 4u);

    PADAPTER_OBJECT adapter = channel->GetAdapterObject();
    ASSERT_NE(adapter, nullptr);
    PHYSICAL_ADDRESS logical = {};
    PVOID memory = adapter->DmaOperations->AllocateCommonBuffer(adapter, 0x200, &logical, FALSE);
    ASSERT_NE(memory, nullptr);
    adapter->DmaOperations->FreeCommonBuffer(adapter, 0x200, logical, memory, FALSE);

    PVOID unknown = nullptr;
    EXPECT_EQ(channel->QueryInterface(IID_IDmaChannel, &unknown), STATUS_SUCCESS);
    static_cast<PUNKNOWN>(unknown)->Release();
    EXPECT_EQ(channel->QueryInterface(IID_IResourceList, &unknown), STATUS_INVALID_PARAMETER);
    channel->Release();
}

TEST_F(MasterDmaChannelTest, AnExhaustedPoolGivesNoChannel)
{
    kernel::InjectPoolFailure(0);
    // A non-null marker, never used as a channel, so the check below shows that failure writes
    // nullptr.
    PDMACHANNEL channel = reinterpret_cast<PDMACHANNEL>(this);
    EXPECT_EQ(port_->NewMasterDmaChannel(&channel, nullptr, nullptr, 0x1000, TRUE, FALSE, Width32Bits,
                                         MaximumDmaSpeed),
              STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(channel, nullptr);
    // Cleared so that the pool works again for TearDown and later tests.
    kernel::ClearPoolFailure();
}

}  // namespace
