// The status registers that the driver acknowledges by writing 1 bits: the
// controller's interrupt status (C+0x02), the DMA interrupt status (M+0x00) and the
// FIFO error register (M+0x1A). Board parts raise bits; only the driver clears them.
#pragma once

#include "sim/envy24ht/RegisterDevice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace sim {

class InterruptStatus final : public RegisterDevice {
public:
    static constexpr uint32_t kControllerStatusOffset = 0x02;
    static constexpr uint32_t kDmaStatusOffset = 0x00;
    static constexpr uint32_t kFifoErrorOffset = 0x1A;
    static constexpr uint8_t kMultitrackInterrupt = 0x10;  // in C+0x02
    static constexpr uint8_t kFifoErrorInterrupt = 0x08;   // in M+0x00

    // DMA channel bits into M+0x00, and the multitrack bit into C+0x02 when any is set.
    void RaiseDma(uint8_t dmaBits);
    // Error bits into M+0x1A, reported as the FIFO error DMA interrupt.
    void RaiseFifoError(uint8_t errorBits);

    uint8_t ControllerStatus() const { return status_[kController]; }

    bool Claims(Block block, uint32_t offset) const override;
    uint8_t Peek(Block block, uint32_t offset) const override;
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    enum Slot : size_t { kController, kDma, kFifo, kSlotCount };
    static Slot SlotOf(Block block, uint32_t offset);

    std::array<uint8_t, kSlotCount> status_{};
};

}  // namespace sim
