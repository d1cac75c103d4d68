// Ctrl-C and SIGTERM end a run cleanly rather than killing the tool: the handler
// only notes the signal, and the play and record loops, which look at least every
// 100 ms, stop there, finish their files and give back what they changed.
#pragma once

#include <stdexcept>
#include <string>

namespace krv5play {

class Interrupted : public std::runtime_error {
public:
    explicit Interrupted(int signal);
    // 128 + the signal, as a shell reports a program the signal ended.
    int ExitStatus() const { return 128 + signal_; }

private:
    int signal_;
};

void CatchStopSignals();
// Throws Interrupted once a stop signal came.
void ThrowIfStopped();

} // namespace krv5play
