// The card host's audio clock owns the kernel clock while it runs: the driver's
// time and the boards' time are one.
#include "cardhost/AudioClock.h"
#include "platform/kernel/host/Clock.h"
#include "sim/envy24ht/tests/DmaFixture.h"

#include <gtest/gtest.h>

#include <atomic>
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


// Waits (bounded) until done() holds; false when it never did.
template <typename Done>
bool Eventually(Done done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

using AudioClockHold = sim::test::DmaBoard;

TEST_F(AudioClockHold, TheBoardsWaitAtTheirNextInterruptWhileHeldAndRunOnWhenLetGo)
{
    // A record period of 48 frames: one interrupt a millisecond at 48 kHz.
    Program(sim::test::kRecord, kMemoryBase, 192, 96);
    StartDma(sim::test::kRecord.bit);
    std::atomic<bool> hold{true};
    std::atomic<int> asked{0};
    AudioClock clock({&board}, std::chrono::milliseconds(1), [&] {
        ++asked;
        return hold.load();
    });

    // Asked again and again: the clock stands at the interrupt and looks for the client.
    ASSERT_TRUE(Eventually([&] { return asked >= 20; }));
    const unsigned held = Interrupts(sim::test::kRecord.bit);
    ASSERT_TRUE(Eventually([&] { return asked >= 40; }));
    EXPECT_EQ(Interrupts(sim::test::kRecord.bit), held) << "no period passes while held";
    EXPECT_LE(held, 1u);

    hold = false;
    EXPECT_TRUE(Eventually([&] { return Interrupts(sim::test::kRecord.bit) > held + 3; })) << "runs on";
    clock.Stop();
}

} // namespace
} // namespace cardhost
