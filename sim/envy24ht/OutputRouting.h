// Where the S/PDIF output and the front DAC pair take their samples from, as the
// route registers select it: a 3-bit code per output channel in the little-endian
// word at M+0x2C (bits 0-2 S/PDIF left, 3-5 S/PDIF right, 8-10 front left,
// 20-22 front right). Code 0 plays what the DMA engines deliver; 2 and 3 the left
// and right ADC input; 6 and 7 the left and right S/PDIF input. The other codes
// name sources this board does not have and play silence.
#pragma once

#include "sim/envy24ht/RegisterFile.h"
#include "sim/envy24ht/SignalSource.h"

#include <cstdint>

namespace sim {

// The inputs at one sample clock.
struct InputFrames {
    StereoFrame adc;
    StereoFrame spdif;
};

struct OutputRouting {
    static constexpr uint32_t kRouteOffset = 0x2C;

    static OutputRouting Read(const RegisterFile& registers);

    // The sample of an output channel with that code, given what the engines played.
    static uint32_t Sample(uint8_t code, uint32_t played, const InputFrames& inputs);

    uint8_t spdifLeft = 0;
    uint8_t spdifRight = 0;
    uint8_t frontLeft = 0;
    uint8_t frontRight = 0;
};

}  // namespace sim
