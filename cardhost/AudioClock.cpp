#include "cardhost/AudioClock.h"

#include "platform/kernel/Dpc.h"
#include "sim/envy24ht/Envy24htBoard.h"

#include <algorithm>

namespace cardhost {

AudioClock::AudioClock(std::vector<sim::Envy24htBoard*> boards, std::chrono::microseconds tick)
    : boards_(std::move(boards)), tick_(tick)
{
    thread_ = std::thread([this] { Run(); });
}

AudioClock::~AudioClock() { Stop(); }

void AudioClock::Stop()
{
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void AudioClock::Run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!stopping_) {
        std::this_thread::sleep_for(tick_);
        // Advance by the time that really passed: a late wake-up loses no frames.
        const Clock::time_point now = Clock::now();
        while (last < now) {
            const Clock::duration slice = std::min<Clock::duration>(tick_, now - last);
            for (sim::Envy24htBoard* board : boards_) {
                board->AdvanceTime(std::chrono::duration_cast<std::chrono::nanoseconds>(slice));
            }
            KeFlushQueuedDpcs();
            last += slice;
        }
    }
}

} // namespace cardhost
