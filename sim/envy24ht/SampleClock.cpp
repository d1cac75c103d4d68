/*
 * Maps the rate register to a rate and turns host nanoseconds into whole sample clocks, carrying
 * the leftover fraction into later calls.
 */
#include "sim/envy24ht/SampleClock.h"

#include <array>

namespace sim {

namespace {
constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

constexpr std::array<uint32_t, 16> kRateOfCode = {
    48000, 24000, 12000, 9600, 32000,  16000, 8000,  96000,
    44100, 22050, 11025, 88200, 176400, SampleClock::kNoClock, 192000, 64000,
};
}  // namespace

uint32_t SampleClock::InternalRate(uint8_t rateCode)
{
    return kRateOfCode[rateCode & kRateCodeBits];
}

uint32_t SampleClock::Rate(uint8_t rateRegister, uint32_t spdifInputRate)
{
    if ((rateRegister & kSpdifInputMaster) != 0) {
        return spdifInputRate;
    }
    return InternalRate(rateRegister);
}

uint64_t SampleClock::FramesIn(uint64_t nanoseconds, uint32_t rate)
{
    // Whole seconds apart from the rest keeps the products within 64 bits.
    const uint64_t wholeSeconds = nanoseconds / kNanosecondsPerSecond;
    // At 44100 Hz, three calls of 10000 ns carry 441e6, 882e6, then 1323e6 billionths, giving 0,
    // 0, then 1 frame with 323e6 left.
    const uint64_t parts = (nanoseconds % kNanosecondsPerSecond) * rate + fraction_;
    fraction_ = parts % kNanosecondsPerSecond;
    return wholeSeconds * rate + parts / kNanosecondsPerSecond;
}

uint64_t SampleClock::TimeFor(uint64_t frames, uint32_t rate) const
{
    if (rate == 0 || frames == 0) {
        return 0;
    }
    const uint64_t wholeSeconds = frames / rate;
    // The rest, in billionths of a frame, less what the carried fraction already holds.
    const uint64_t parts = (frames % rate) * kNanosecondsPerSecond;
    if (parts <= fraction_) {
        return wholeSeconds * kNanosecondsPerSecond;
    }
    // Rounding up gives the fewest: with 323e6 carried at 44100 Hz, 1 frame needs
    // ceil(677e6/44100) = 15352 ns, while 15351 ns falls just short.
    return wholeSeconds * kNanosecondsPerSecond + (parts - fraction_ + rate - 1) / rate;
}

}  // namespace sim
