// Moves the simulated boards' sample clocks along with real time, so that their
// DMA engines run and raise period interrupts as a card in a machine would.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace sim {
class Envy24htBoard;
}

namespace cardhost {

class AudioClock {
public:
    explicit AudioClock(std::vector<sim::Envy24htBoard*> boards,
                        std::chrono::microseconds tick = std::chrono::milliseconds(1));
    ~AudioClock();
    AudioClock(const AudioClock&) = delete;
    AudioClock& operator=(const AudioClock&) = delete;

    void Stop();

private:
    void Run();

    std::vector<sim::Envy24htBoard*> boards_;
    std::chrono::microseconds tick_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace cardhost
