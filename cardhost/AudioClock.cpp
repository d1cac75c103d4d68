#include "cardhost/AudioClock.h"

#include "platform/kernel/Dpc.h"
#include "platform/kernel/host/Clock.h"
#include "sim/envy24ht/Envy24htBoard.h"

#include <algorithm>

namespace cardhost {

namespace {

constexpr int kMaxCatchUpTicks = 5;
constexpr std::chrono::milliseconds kIdleTick{20};

} // namespace

AudioClock::AudioClock(std::vector<sim::Envy24htBoard*> boards, std::chrono::microseconds tick)
    : boards_(std::move(boards)), tick_(tick)
{
    kernel::SetClockMode(kernel::ClockMode::Virtual);
    thread_ = std::thread([this] { Run(); });
}

AudioClock::~AudioClock() { Stop(); }

void AudioClock::Stop()
{
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
        kernel::SetClockMode(kernel::ClockMode::Real);
    }
}

void AudioClock::Run()
{
    using Clock = std::chrono::steady_clock;
    using KernelTicks = std::chrono::duration<ULONGLONG, std::ratio<1, 10'000'000>>;
    Clock::time_point last = Clock::now();
    ULONGLONG kernelTime = kernel::Now();
    while (!stopping_) {
        const bool wasIdle = BoardsIdle();
        std::this_thread::sleep_until(NextWake(last, wasIdle));
        // Advance by the time that really passed, up to a few ticks: a thread that
        // woke a little late loses no frames, and one starved for longer lets the
        // card's time (and the kernel's with it) slip rather than run a burst that
        // clients on a loaded machine could not follow. An idle sleep runs whole
        // while the boards stay idle; an engine started during it runs one tick.
        const Clock::time_point now = Clock::now();
        Clock::duration catchUp = kMaxCatchUpTicks * tick_;
        if (wasIdle) {
            catchUp = BoardsIdle() ? catchUp + kIdleTick : Clock::duration(tick_);
        }
        last = std::max(last, now - catchUp);
        while (last < now) {
            const Clock::duration slice = std::min<Clock::duration>(tick_, now - last);
            for (sim::Envy24htBoard* board : boards_) {
                board->AdvanceTime(std::chrono::duration_cast<std::chrono::nanoseconds>(slice));
            }
            // A stall in the driver may have moved the kernel clock a little ahead.
            kernelTime += std::chrono::duration_cast<KernelTicks>(slice).count();
            kernel::AdvanceVirtualClockTo(kernelTime);
            KeFlushQueuedDpcs();
            last += slice;
        }
    }
}

std::chrono::steady_clock::time_point AudioClock::NextWake(std::chrono::steady_clock::time_point boardTime,
                                                         bool idle) const
{
    const auto now = std::chrono::steady_clock::now();
    if (idle) {
        return now + kIdleTick;
    }
    // A period interrupt due before the next tick is run when it is due: the
    // driver's clients (an ASIO host above all) see their period end on time, not
    // up to a tick late.
    auto wake = now + tick_;
    for (const sim::Envy24htBoard* board : boards_) {
        if (const auto due = board->TimeToNextInterrupt()) {
            wake = std::min(wake, boardTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(*due));
        }
    }
    return wake;
}

bool AudioClock::BoardsIdle() const
{
    return std::all_of(boards_.begin(), boards_.end(), [](const sim::Envy24htBoard* board) { return board->Idle(); });
}

} // namespace cardhost
