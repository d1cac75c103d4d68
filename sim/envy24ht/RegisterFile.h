// Plain byte storage behind both register blocks: what a register holds when no
// part of the board gives it a behaviour of its own.
#pragma once

#include "sim/envy24ht/BusTypes.h"

#include <array>
#include <cstdint>
#include <span>

namespace sim {

class RegisterFile {
public:
    static constexpr uint32_t kControllerBytes = 0x20;
    static constexpr uint32_t kMultitrackBytes = 0x80;

    // Bytes in a block; std::invalid_argument for a selector that names no block.
    static uint32_t BlockBytes(Block block);

    // std::out_of_range outside the block.
    uint8_t Byte(Block block, uint32_t offset) const;
    void SetByte(Block block, uint32_t offset, uint8_t value);

private:
    std::span<const uint8_t> Bytes(Block block) const;
    std::span<uint8_t> Bytes(Block block);

    std::array<uint8_t, kControllerBytes> controller_{};
    std::array<uint8_t, kMultitrackBytes> multitrack_{};
};

}  // namespace sim
