// The controller's peak-meter bank: M+0x3E selects an entry, M+0x3F reads its level.
#pragma once

#include "sim/envy24ht/RegisterDevice.h"

#include <array>
#include <cstdint>

namespace sim {

class PeakMeters final : public RegisterDevice {
public:
    static constexpr unsigned kEntries = 20;
    static constexpr uint32_t kIndexOffset = 0x3E;
    static constexpr uint32_t kLevelOffset = 0x3F;

    // std::out_of_range for an index beyond the bank.
    void SetLevel(unsigned index, uint8_t level);

    bool Claims(Block block, uint32_t offset) const override;
    // An index beyond the bank reads as level 0.
    uint8_t Peek(Block block, uint32_t offset) const override;
    // The level register is read-only.
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    std::array<uint8_t, kEntries> levels_{};
    uint8_t index_ = 0;
};

}  // namespace sim
