// The DMA start (M+0x18) and pause (M+0x1B) registers, one bit per engine. A start
// bit going from 0 to 1 starts its engine (which loads its counters), from 1 to 0
// stops it; a paused engine keeps its place and moves nothing. Bits of channels
// this board has no engine for are kept as written.
#pragma once

#include "sim/envy24ht/DmaEngine.h"
#include "sim/envy24ht/RegisterDevice.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace sim {

class DmaControl final : public RegisterDevice {
public:
    static constexpr uint32_t kStartOffset = 0x18;
    static constexpr uint32_t kPauseOffset = 0x1B;

    // The engines must outlive the control.
    explicit DmaControl(std::vector<DmaEngine*> engines) : engines_(std::move(engines)) {}

    // Started and not paused.
    bool Moving(const DmaEngine& engine) const;
    // Stops the engine and clears its start bit, as after a bus master abort.
    void Abort(DmaEngine& engine);

    bool Claims(Block block, uint32_t offset) const override;
    uint8_t Peek(Block block, uint32_t offset) const override;
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    void SetStartBits(uint8_t value);

    std::vector<DmaEngine*> engines_;
    uint8_t start_ = 0;
    uint8_t pause_ = 0;
};

}  // namespace sim
