// Moves the simulated boards' sample clocks along with real time, so that their
// DMA engines run and raise period interrupts as a card in a machine would. Time
// that passed is run in slices of at most one tick, each followed by the deferred
// procedures its interrupts queued: a late wake-up (a loaded machine) then catches
// up without the boards running through buffers the driver has not refilled yet.
// A wake-up later than a few ticks catches up only those few: the card's time
// slips behind real time instead.
//
// While no board moves a DMA engine the thread wakes far less often, so that an
// idle card host costs next to nothing; a board that starts an engine meanwhile
// starts from the tick it is found running on, not with a burst of the idle time.
//
// While it runs, the kernel clock is the boards' time: a driver that holds its
// clock against the hardware (a stream telling a lap of its buffer, a rate
// window) sees the two agree however late this thread wakes. Stop hands the
// kernel clock back to real time.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace sim {
class Envy24htBoard;
}

namespace cardhost {

class AudioClock {
public:
    // While `hold` answers true, the boards' time stops short of their next period
    // interrupt (for at most kMaxHold), so that a client that must answer each
    // period (an ASIO host) is never overtaken by the card, however loaded the
    // machine: the card's time slips instead. Without it the boards run freely.
    using HoldPredicate = std::function<bool()>;
    static constexpr std::chrono::seconds kMaxHold{10};

    explicit AudioClock(std::vector<sim::Envy24htBoard*> boards,
                        std::chrono::microseconds tick = std::chrono::milliseconds(1), HoldPredicate hold = {});
    ~AudioClock();
    AudioClock(const AudioClock&) = delete;
    AudioClock& operator=(const AudioClock&) = delete;

    // Idempotent; the boards stand still afterwards.
    void Stop();

private:
    void Run();
    bool BoardsIdle() const;
    // The nearest period interrupt of any board, from the boards' time.
    std::optional<std::chrono::nanoseconds> NextInterrupt() const;
    // True when the time up to `limit` from now may not be run whole: an interrupt
    // falls within it and the client has not come back; `due` is that interrupt.
    bool MustHold(std::chrono::nanoseconds limit, std::chrono::nanoseconds* due);
    void AdvanceBoards(std::chrono::nanoseconds time);
    // When the thread wakes next: after one tick (or the idle tick), or earlier when
    // a board's next period interrupt falls due, counted from the boards' time.
    std::chrono::steady_clock::time_point NextWake(std::chrono::steady_clock::time_point boardTime, bool idle) const;

    std::vector<sim::Envy24htBoard*> boards_;
    std::chrono::microseconds tick_;
    HoldPredicate hold_;
    std::chrono::steady_clock::time_point holdingSince_{};
    bool holding_ = false;
    uint64_t kernelTime_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace cardhost
