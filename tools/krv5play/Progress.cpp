/*
 * Reports a run's progress on stderr. Whether stderr is a terminal is checked once, at
 * construction, and decides between one line rewritten every 100 ms and a new line every second.
 * Update throttles the printing, and Finish prints the full total once.
 */
#include "tools/krv5play/Progress.h"

#include <cstdio>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace krv5play {

namespace {

constexpr auto kTerminalInterval = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(1);

} // namespace

Progress::Progress(std::string what, uint64_t totalFrames, uint32_t sampleRate)
    : what_(std::move(what)), total_(totalFrames), rate_(sampleRate == 0 ? 1 : sampleRate),
      terminal_(isatty(fileno(stderr)) != 0), last_(Clock::now())
{
    Print(0);
}

// A run that ends early leaves its last line as it was.
Progress::~Progress()
{
    if (!finished_ && terminal_) {
        std::fputc('\n', stderr);
    }
}

void Progress::Update(uint64_t doneFrames)
{
    const Clock::time_point now = Clock::now();
    if (now - last_ >= (terminal_ ? kTerminalInterval : kLogInterval)) {
        last_ = now;
        Print(doneFrames);
    }
}

void Progress::Finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    Print(total_);
    if (terminal_) {
        std::fputc('\n', stderr);
    }
}

void Progress::Print(uint64_t doneFrames)
{
    const double done = static_cast<double>(doneFrames) / rate_;
    const double total = static_cast<double>(total_) / rate_;
    // An empty run counts as 100% instead of dividing by zero. Otherwise 24000 of 48000 frames
    // gives 50.
    const unsigned percent = total_ == 0 ? 100 : static_cast<unsigned>(doneFrames * 100 / total_);
    // On a terminal, "\r" returns to the start of the line and the escape clears what a longer
    // earlier line left behind.
    std::fprintf(stderr, "%s%s: %.1f of %.1f s (%u%%)%s", terminal_ ? "\r" : "", what_.c_str(), done, total, percent,
                 terminal_ ? "\x1b[K" : "\n");
    std::fflush(stderr);
}

} // namespace krv5play
