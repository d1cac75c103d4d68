/*
 * Holds the three write-one-to-clear status bytes in one array indexed by SlotOf. A FIFO error
 * goes through RaiseDma, so it sets M+0x1A, M+0x00 bit 0x08 and C+0x02 bit 0x10 together.
 */
#include "sim/envy24ht/InterruptStatus.h"

namespace sim {

void InterruptStatus::RaiseDma(uint8_t dmaBits)
{
    // Zero raises nothing, so C+0x02 gets the multitrack bit only when some DMA bit is set.
    if (dmaBits == 0) {
        return;
    }
    status_[kDma] |= dmaBits;
    status_[kController] |= kMultitrackInterrupt;
}

void InterruptStatus::RaiseFifoError(uint8_t errorBits)
{
    if (errorBits == 0) {
        return;
    }
    status_[kFifo] |= errorBits;
    RaiseDma(kFifoErrorInterrupt);
}

InterruptStatus::Slot InterruptStatus::SlotOf(Block block, uint32_t offset)
{
    if (block == Block::Controller) {
        return kController;
    }
    return offset == kDmaStatusOffset ? kDma : kFifo;
}

bool InterruptStatus::Claims(Block block, uint32_t offset) const
{
    if (block == Block::Controller) {
        return offset == kControllerStatusOffset;
    }
    return offset == kDmaStatusOffset || offset == kFifoErrorOffset;
}

uint8_t InterruptStatus::Peek(Block block, uint32_t offset) const
{
    return status_[SlotOf(block, offset)];
}

void InterruptStatus::Write(Block block, uint32_t offset, uint8_t value)
{
    // Writing 0x12 to a byte holding 0x13 leaves 0x01.
    status_[SlotOf(block, offset)] &= static_cast<uint8_t>(~value);
}

}  // namespace sim
