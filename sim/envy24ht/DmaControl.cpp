/*
 * Holds the start and pause bytes. A start write compares the old and new bits and starts or stops
 * only the engines whose bit changed. Pause is only stored and is read through Moving. Abort
 * clears a start bit without a register write.
 */
#include "sim/envy24ht/DmaControl.h"

namespace sim {

bool DmaControl::Moving(const DmaEngine& engine) const
{
    return engine.Started() && (pause_ & engine.Bit()) == 0;
}

void DmaControl::Abort(DmaEngine& engine)
{
    start_ &= static_cast<uint8_t>(~engine.Bit());
    engine.Stop();
}

bool DmaControl::Claims(Block block, uint32_t offset) const
{
    return block == Block::Multitrack && (offset == kStartOffset || offset == kPauseOffset);
}

uint8_t DmaControl::Peek(Block, uint32_t offset) const
{
    // Any offset other than start reads as pause; Claims admits just these two offsets.
    return offset == kStartOffset ? start_ : pause_;
}

void DmaControl::Write(Block, uint32_t offset, uint8_t value)
{
    if (offset == kStartOffset) {
        SetStartBits(value);
    } else {
        pause_ = value;
    }
}

void DmaControl::SetStartBits(uint8_t value)
{
    // Example: start_ 0b01 written as 0b10 gives rising 0b10 and falling 0b01.
    const auto rising = static_cast<uint8_t>(value & ~start_);
    const auto falling = static_cast<uint8_t>(start_ & ~value);
    // Stored first, so the engines react to the new register value.
    start_ = value;
    for (DmaEngine* engine : engines_) {
        if ((rising & engine->Bit()) != 0) {
            engine->Start();
        } else if ((falling & engine->Bit()) != 0) {
            engine->Stop();
        }
    }
}

}  // namespace sim
