#include "cardhost/AudioClock.h"

#include "platform/kernel/Dpc.h"
#include "platform/kernel/host/Clock.h"
#include "sim/envy24ht/Envy24htBoard.h"

#include <algorithm>

namespace cardhost {

namespace {

constexpr int kMaxCatchUpTicks = 5;
constexpr std::chrono::milliseconds kIdleTick{20};
constexpr std::chrono::microseconds kHoldPoll{100};

} // namespace

AudioClock::AudioClock(std::vector<sim::Envy24htBoard*> boards, std::chrono::microseconds tick, HoldPredicate hold)
    : boards_(std::move(boards)), tick_(tick), hold_(std::move(hold))
{
    kernel::SetClockMode(kernel::ClockMode::Virtual);
    kernelTime_ = kernel::Now();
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
    Clock::time_point last = Clock::now();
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
            std::chrono::nanoseconds due{};
            if (MustHold(slice, &due)) {
                // Up to the frame before the interrupt; the rest of the time slips.
                if (due > std::chrono::nanoseconds(1)) {
                    AdvanceBoards(due - std::chrono::nanoseconds(1));
                }
                last = now;
                break;
            }
            AdvanceBoards(slice);
            last += slice;
        }
    }
}

void AudioClock::AdvanceBoards(std::chrono::nanoseconds time)
{
    using KernelTicks = std::chrono::duration<ULONGLONG, std::ratio<1, 10'000'000>>;
    for (sim::Envy24htBoard* board : boards_) {
        board->AdvanceTime(time);
    }
    // A stall in the driver may have moved the kernel clock a little ahead.
    kernelTime_ += std::chrono::duration_cast<KernelTicks>(time).count();
    kernel::AdvanceVirtualClockTo(kernelTime_);
    KeFlushQueuedDpcs();
}

bool AudioClock::MustHold(std::chrono::nanoseconds limit, std::chrono::nanoseconds* due)
{
    if (!hold_) {
        return false;
    }
    const std::optional<std::chrono::nanoseconds> next = NextInterrupt();
    if (!next || *next > limit || !hold_()) {
        holding_ = false;
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!holding_) {
        holding_ = true;
        holdingSince_ = now;
    }
    // A client that never comes back does not stop the card for good.
    if (now - holdingSince_ > kMaxHold) {
        return false;
    }
    *due = *next;
    return true;
}

std::optional<std::chrono::nanoseconds> AudioClock::NextInterrupt() const
{
    std::optional<std::chrono::nanoseconds> nearest;
    for (const sim::Envy24htBoard* board : boards_) {
        if (const auto due = board->TimeToNextInterrupt(); due && (!nearest || *due < *nearest)) {
            nearest = due;
        }
    }
    return nearest;
}

std::chrono::steady_clock::time_point AudioClock::NextWake(std::chrono::steady_clock::time_point boardTime,
                                                         bool idle) const
{
    const auto now = std::chrono::steady_clock::now();
    if (idle) {
        return now + kIdleTick;
    }
    // Held at an interrupt: look again soon for the client's return.
    if (holding_) {
        return now + kHoldPoll;
    }
    // A period interrupt due before the next tick is run when it is due: the
    // driver's clients (an ASIO host above all) see their period end on time, not
    // up to a tick late.
    auto wake = now + tick_;
    if (const auto due = NextInterrupt()) {
        wake = std::min(wake, boardTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(*due));
    }
    return wake;
}

bool AudioClock::BoardsIdle() const
{
    return std::all_of(boards_.begin(), boards_.end(), [](const sim::Envy24htBoard* board) { return board->Idle(); });
}

} // namespace cardhost
