// A simulated card in its slot: its DMA engines reach the machine's common buffers
// by physical address, and its interrupt line reaches what the driver connected to
// the slot's vector.
#include "cardhost/SimulatedCard.h"
#include "platform/kernel/host/CommonBuffers.h"
#include "platform/portcls/PortCls.h"

#include <gtest/gtest.h>

namespace cardhost {
namespace {

// The record engine's bit, used to start it, to acknowledge its interrupt, and to leave it the
// only source unmasked.
constexpr uint32_t kRecordBit = 0x02;
// 0x100 bytes is 64 32-bit words, which is 32 stereo frames.
constexpr ULONG kBufferBytes = 0x100;  // 32 record frames
// 16 words is 8 stereo frames, so 32 frames give 4 interrupts.
constexpr ULONG kPeriodWords = 16;     // an interrupt every 8 frames

// Context for the service routine: the board it acknowledges on and how many interrupts it has
// served.
struct CountingIsr {
    sim::Envy24htBoard* board;
    int interrupts = 0;
};

// Acknowledges the record period as the driver's interrupt routine does.
NTSTATUS AcknowledgeRecord(PINTERRUPTSYNC, PVOID context)
{
    auto* isr = static_cast<CountingIsr*>(context);
    // The count is what shows the interrupt reached this routine once per period.
    ++isr->interrupts;
    isr->board->Write(sim::Block::Multitrack, 0x00, 1, kRecordBit);
    isr->board->Write(sim::Block::Controller, 0x02, 1, 0x10);
    return STATUS_SUCCESS;
}

// One resource list with a single interrupt descriptor carrying the slot's vector, so an interrupt
// sync built from it connects to that card's line. list is passed both as the raw and the
// translated list.
PRESOURCELIST ResourcesOf(const SimulatedCard& card, CM_RESOURCE_LIST* list)
{
    list->Count = 1;
    list->List[0].PartialResourceList.Count = 1;
    CM_PARTIAL_RESOURCE_DESCRIPTOR& interrupt = list->List[0].PartialResourceList.PartialDescriptors[0];
    interrupt.Type = CmResourceTypeInterrupt;
    interrupt.u.Interrupt.Vector = card.InterruptVector();
    interrupt.u.Interrupt.Level = 5;
    PRESOURCELIST resources = nullptr;
    EXPECT_EQ(PcNewResourceList(&resources, nullptr, NonPagedPool, list, list), STATUS_SUCCESS);
    return resources;
}

TEST(SimulatedCard, RecordEngineFillsACommonBufferAndInterruptsThroughTheSlotsVector)
{
    // The card sits in slot 3, so its vector is that slot's and no other card's.
    SimulatedCard card(3, sim::BoardConfig{});
    sim::Envy24htBoard& board = card.Board();

    PHYSICAL_ADDRESS physical{};
    auto* buffer = static_cast<uint32_t*>(kernel::AllocateCommonBuffer(kBufferBytes, 0xFFFFFFFF, ~0ull, &physical));
    ASSERT_NE(buffer, nullptr);

    CM_RESOURCE_LIST list{};
    PRESOURCELIST resources = ResourcesOf(card, &list);
    PINTERRUPTSYNC sync = nullptr;
    ASSERT_EQ(PcNewInterruptSync(&sync, nullptr, resources, 0, InterruptSyncModeNormal), STATUS_SUCCESS);
    CountingIsr isr{&board};
    ASSERT_EQ(sync->RegisterServiceRoutine(AcknowledgeRecord, &isr, FALSE), STATUS_SUCCESS);
    ASSERT_EQ(sync->Connect(), STATUS_SUCCESS);

    std::vector<sim::StereoFrame> frames;
    for (int32_t i = 0; i < 32; ++i) {
        frames.push_back({static_cast<uint32_t>(i << 8), static_cast<uint32_t>(-(i << 8))});
    }
    // Frame i carries i << 8 on the left and -(i << 8) on the right, e.g. 0x300 and -0x300 for i =
    // 3, so sign and order both show in the buffer.
    board.SetAdcInput(sim::SignalSource::Samples(frames, false));
    board.Write(sim::Block::Multitrack, 0x01, 1, 8);  // 44.1 kHz
    // The engine gets only the buffer's physical low part, which it uses to reach the common
    // buffer.
    board.Write(sim::Block::Multitrack, 0x20, 4, physical.u.LowPart);
    // The lengths are written minus one: 63 for 64 words, 15 for a 16-word period.
    board.Write(sim::Block::Multitrack, 0x24, 2, kBufferBytes / 4 - 1);
    board.Write(sim::Block::Multitrack, 0x26, 2, kPeriodWords - 1);
    // Writes 0xFD, every bit set but the record bit's.
    board.Write(sim::Block::Multitrack, 0x03, 1, 0xFF & ~kRecordBit);
    board.Write(sim::Block::Controller, 0x01, 1, 0xEE);
    board.Write(sim::Block::Multitrack, 0x18, 1, kRecordBit);
    board.AdvanceFrames(32);

    EXPECT_EQ(board.DmaFaultCount(), 0u);
    for (uint32_t i = 0; i < 32; ++i) {
        // Frames are interleaved, left at word 2i and right at word 2i + 1; the words are compared
        // as signed to check negative samples.
        ASSERT_EQ(static_cast<int32_t>(buffer[2 * i]), static_cast<int32_t>(i << 8)) << i;
        ASSERT_EQ(static_cast<int32_t>(buffer[2 * i + 1]), -static_cast<int32_t>(i << 8)) << i;
    }
    // 32 frames at 8 frames a period.
    EXPECT_EQ(isr.interrupts, 4);

    // Disconnect comes before Release, so no interrupt reaches the routine after its context goes
    // out of scope; the buffer is freed last.
    sync->Disconnect();
    sync->Release();
    resources->Release();
    kernel::FreeCommonBuffer(buffer);
}

} // namespace
} // namespace cardhost
