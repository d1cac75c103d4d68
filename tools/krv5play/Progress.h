// Progress of a long run on stderr: one line kept up to date on a terminal, a
// line per second otherwise (so that logs stay readable).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace krv5play {

class Progress {
public:
    // `what` names the run ("playing IN.wav"); total and done count frames.
    Progress(std::string what, uint64_t totalFrames, uint32_t sampleRate);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Update(uint64_t doneFrames);
    void Finish();

private:
    void Print(uint64_t doneFrames);

    using Clock = std::chrono::steady_clock;
    std::string what_;
    uint64_t total_;
    uint32_t rate_;
    bool terminal_;
    bool finished_ = false;
    Clock::time_point last_;
};

} // namespace krv5play
