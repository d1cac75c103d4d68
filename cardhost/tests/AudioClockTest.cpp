// The card host's audio clock owns the kernel clock while it runs: the driver's
// time and the boards' time are one.
#include "cardhost/AudioClock.h"
#include "platform/kernel/host/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cardhost {
namespace {

TEST(AudioClock, DrivesTheKernelClockAndHandsItBackToRealTimeAtStop)
{
    kernel::SetClockMode(kernel::ClockMode::Real);
    AudioClock clock({});
    EXPECT_EQ(kernel::GetClockMode(), kernel::ClockMode::Virtual);

    const ULONGLONG start = kernel::Now();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kernel::Now() < start + 5 * kernel::kTicksPerMillisecond && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
    const ULONGLONG reached = kernel::Now();
    EXPECT_GE(reached, start + 5 * kernel::kTicksPerMillisecond) << "the clock thread moves kernel time";

    clock.Stop();
    EXPECT_EQ(kernel::GetClockMode(), kernel::ClockMode::Real);
    EXPECT_GE(kernel::Now(), reached) << "time goes on from where the boards left it";
    clock.Stop();
}

} // namespace
} // namespace cardhost
