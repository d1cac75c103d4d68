#include "sim/envy24ht/PeakMeters.h"

#include <stdexcept>
#include <string>

namespace sim {

void PeakMeters::SetLevel(unsigned index, uint8_t level)
{
    if (index >= kEntries) {
        throw std::out_of_range("peak meter " + std::to_string(index) + " (the bank has " +
                                std::to_string(kEntries) + ")");
    }
    levels_[index] = level;
}

bool PeakMeters::Claims(Block block, uint32_t offset) const
{
    return block == Block::Multitrack && (offset == kIndexOffset || offset == kLevelOffset);
}

uint8_t PeakMeters::Peek(Block, uint32_t offset) const
{
    if (offset == kIndexOffset) {
        return index_;
    }
    return index_ < kEntries ? levels_[index_] : 0;
}

void PeakMeters::Write(Block, uint32_t offset, uint8_t value)
{
    if (offset == kIndexOffset) {
        index_ = value;
    }
}

}  // namespace sim
