/*
 * Keeps a peak magnitude per meter entry that falls a little each clock: Measure takes one clock's
 * words, Decay stands in for silent clocks, and Level scales the hold to 0..255 for the register
 * read.
 */
#include "sim/envy24ht/PeakMeters.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

constexpr uint64_t kFullScale = uint64_t{1} << 31;
constexpr unsigned kMaxLevel = 255;
constexpr unsigned kDecayShift = 15;

uint32_t Magnitude(uint32_t word)
{
    // Widening to 64 bits before negating lets the most negative word, 0x80000000, give 2^31
    // instead of overflowing.
    const auto sample = static_cast<int64_t>(static_cast<int32_t>(word));
    return static_cast<uint32_t>(sample < 0 ? -sample : sample);
}

}  // namespace

// The division rounds up: level 1 holds ceil(2^31/255) = 8421505, which Level maps back to 1
// because 8421505*255/2^31 is just over 1.
void PeakMeters::SetLevel(unsigned index, uint8_t level)
{
    if (index >= kEntries) {
        throw std::out_of_range("peak meter " + std::to_string(index) + " (the bank has " +
                                std::to_string(kEntries) + ")");
    }
    // The smallest magnitude that reads as the level.
    held_[index] = static_cast<uint32_t>((level * kFullScale + kMaxLevel - 1) / kMaxLevel);
}

void PeakMeters::Measure(const Frame& words)
{
    for (unsigned i = 0; i < kEntries; ++i) {
        // The new word replaces the hold only when it is larger than what the hold falls to at
        // this clock.
        held_[i] = std::max(Magnitude(words[i]), held_[i] - (held_[i] >> kDecayShift));
    }
}

void PeakMeters::Decay(uint64_t frames)
{
    for (uint32_t& held : held_) {
        // Below 2^15 a clock takes nothing more off.
        for (uint64_t frame = 0; frame < frames && (held >> kDecayShift) != 0; ++frame) {
            held -= held >> kDecayShift;
        }
    }
}

uint8_t PeakMeters::Level(unsigned index) const
{
    if (index >= kEntries) {
        return 0;
    }
    // The hold never exceeds 2^31, so times 255 stays within 64 bits; the clamp keeps the result
    // in a byte.
    return static_cast<uint8_t>(std::min<uint64_t>(held_[index] * uint64_t{kMaxLevel} / kFullScale, kMaxLevel));
}

bool PeakMeters::Claims(Block block, uint32_t offset) const
{
    return block == Block::Multitrack && (offset == kIndexOffset || offset == kLevelOffset);
}

uint8_t PeakMeters::Peek(Block, uint32_t offset) const
{
    return offset == kIndexOffset ? index_ : Level(index_);
}

void PeakMeters::Write(Block, uint32_t offset, uint8_t value)
{
    if (offset == kIndexOffset) {
        index_ = value;
    }
}

}  // namespace sim
