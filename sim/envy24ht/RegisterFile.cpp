/*
 * Holds the controller and multitrack register bytes, and checks every block selector and offset
 * before touching them.
 */
#include "sim/envy24ht/RegisterFile.h"

#include <stdexcept>
#include <string>

namespace sim {

uint32_t RegisterFile::BlockBytes(Block block)
{
    switch (block) {
    case Block::Controller:
        return kControllerBytes;
    case Block::Multitrack:
        return kMultitrackBytes;
    }
    // Reached only for a selector that matches no case, since each case returns.
    throw std::invalid_argument("no register block has selector " +
                                std::to_string(static_cast<uint32_t>(block)));
}

std::span<const uint8_t> RegisterFile::Bytes(Block block) const
{
    // Called only so that an unknown selector throws; the size itself is not used here.
    BlockBytes(block);
    if (block == Block::Controller) {
        return controller_;
    }
    return multitrack_;
}

std::span<uint8_t> RegisterFile::Bytes(Block block)
{
    BlockBytes(block);
    if (block == Block::Controller) {
        return controller_;
    }
    return multitrack_;
}

uint8_t RegisterFile::Byte(Block block, uint32_t offset) const
{
    const std::span<const uint8_t> bytes = Bytes(block);
    // Checked against the span's own size, so an offset equal to the block size already throws.
    if (offset >= bytes.size()) {
        throw std::out_of_range("register offset " + std::to_string(offset) + " beyond its block");
    }
    return bytes[offset];
}

void RegisterFile::SetByte(Block block, uint32_t offset, uint8_t value)
{
    const std::span<uint8_t> bytes = Bytes(block);
    if (offset >= bytes.size()) {
        throw std::out_of_range("register offset " + std::to_string(offset) + " beyond its block");
    }
    bytes[offset] = value;
}

}  // namespace sim
