// The sample clock that paces every DMA engine: the controller's own rate, chosen
// by the code in M+0x01, or the S/PDIF input's rate while M+0x01 bit 0x10 makes
// that input the clock master (no signal there: no clock at all). Turns spans of
// the host's time into whole sample clocks, carrying the fraction of a frame.
#pragma once

#include <cstdint>

namespace sim {

class SampleClock {
public:
    static constexpr uint32_t kRateOffset = 0x01;        // M+0x01
    static constexpr uint8_t kRateCodeBits = 0x0F;
    static constexpr uint8_t kSpdifInputMaster = 0x10;
    static constexpr uint32_t kNoClock = 0;

    // The internal rate of a code. Code 13 names no rate and stops the clock. Code
    // 14 is 192 kHz whatever M+0x02 bit 0x08 says: that bit sets the converters'
    // interface format, not the controller's clock.
    static uint32_t InternalRate(uint8_t rateCode);
    // The rate the engines run at, given M+0x01 and the S/PDIF input's rate (0 for
    // no signal).
    static uint32_t Rate(uint8_t rateRegister, uint32_t spdifInputRate);

    // Whole sample clocks within the next nanoseconds at that rate.
    uint64_t FramesIn(uint64_t nanoseconds, uint32_t rate);
    // The fewest nanoseconds in which FramesIn would give at least `frames` clocks.
    uint64_t TimeFor(uint64_t frames, uint32_t rate) const;

private:
    uint64_t fraction_ = 0;  // of a frame, in billionths
};

}  // namespace sim
