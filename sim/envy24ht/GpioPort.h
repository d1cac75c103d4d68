// The controller's 24 GPIO lines: data (C+0x14/0x15, C+0x1E), write mask (C+0x16/0x17,
// C+0x1F; a 1 bit keeps a data write off that line) and direction (C+0x18 to C+0x1A;
// 1 = output). An output line carries the written data; an input line carries what
// the outside drives (low unless set). Reading the data registers returns the levels.
#pragma once

#include "sim/envy24ht/RegisterDevice.h"

#include <cstdint>
#include <optional>

namespace sim {

class GpioPort final : public RegisterDevice {
public:
    uint32_t Levels() const;
    void SetInputLevels(uint32_t levels);

    bool Claims(Block block, uint32_t offset) const override;
    uint8_t Peek(Block block, uint32_t offset) const override;
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    enum class Field { Data, Mask, Direction };
    struct Lane {
        Field field;
        unsigned shift;  // of the byte within the 24 lines
    };
    static std::optional<Lane> LaneAt(Block block, uint32_t offset);

    uint32_t data_ = 0;
    uint32_t mask_ = 0;
    uint32_t direction_ = 0;  // all inputs until the driver sets the port up
    uint32_t inputs_ = 0;
};

}  // namespace sim
