/*
 * Maps the controller's nine GPIO register bytes onto the 24-bit data, mask and direction words,
 * and works out line levels from them. LaneAt turns a byte offset into a field and a bit shift,
 * and Claims, Peek and Write all go through it, so a register is added by adding a case there. A
 * data-byte read returns the computed levels, not the stored data.
 */
#include "sim/envy24ht/GpioPort.h"

#include "sim/envy24ht/GpioLines.h"

namespace sim {

std::optional<GpioPort::Lane> GpioPort::LaneAt(Block block, uint32_t offset)
{
    if (block != Block::Controller) {
        return std::nullopt;
    }
    switch (offset) {
    case 0x14:
        return Lane{Field::Data, 0};
    case 0x15:
        return Lane{Field::Data, 8};
    case 0x1E:
        return Lane{Field::Data, 16};
    case 0x16:
        return Lane{Field::Mask, 0};
    case 0x17:
        return Lane{Field::Mask, 8};
    case 0x1F:
        return Lane{Field::Mask, 16};
    case 0x18:
        return Lane{Field::Direction, 0};
    case 0x19:
        return Lane{Field::Direction, 8};
    case 0x1A:
        return Lane{Field::Direction, 16};
    default:
        return std::nullopt;
    }
}

uint32_t GpioPort::Levels() const
{
    // Each line takes the written data where its direction bit is 1 and the outside input where it
    // is 0. For example, direction 0x000001, data 0x000003 and inputs 0x200000 give 0x200001.
    return ((data_ & direction_) | (inputs_ & ~direction_)) & kAllLines;
}

void GpioPort::SetInputLevels(uint32_t levels)
{
    inputs_ = levels & kAllLines;
}

bool GpioPort::Claims(Block block, uint32_t offset) const
{
    return LaneAt(block, offset).has_value();
}

uint8_t GpioPort::Peek(Block block, uint32_t offset) const
{
    // Precondition: Claims(block, offset) is true, because the lane is dereferenced without a
    // check.
    const Lane lane = *LaneAt(block, offset);
    switch (lane.field) {
    case Field::Data:
        return static_cast<uint8_t>(Levels() >> lane.shift);
    case Field::Mask:
        return static_cast<uint8_t>(mask_ >> lane.shift);
    case Field::Direction:
        break;
    }
    return static_cast<uint8_t>(direction_ >> lane.shift);
}

void GpioPort::Write(Block block, uint32_t offset, uint8_t value)
{
    const Lane lane = *LaneAt(block, offset);
    const uint32_t laneBits = uint32_t{0xFF} << lane.shift;
    const uint32_t written = uint32_t{value} << lane.shift;
    switch (lane.field) {
    case Field::Data: {
        const uint32_t writable = laneBits & ~mask_;
        data_ = (data_ & ~writable) | (written & writable);
        break;
    }
    case Field::Mask:
        mask_ = (mask_ & ~laneBits) | written;
        break;
    case Field::Direction:
        direction_ = (direction_ & ~laneBits) | written;
        break;
    }
}

}  // namespace sim
