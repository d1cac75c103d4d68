/*
 * Turns SIGINT and SIGTERM into an Interrupted exception. The handler only stores the signal
 * number, and ThrowIfStopped, polled from the play and record loops, throws it.
 */
#include "tools/krv5play/StopSignal.h"

#include <csignal>

namespace krv5play {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void NoteStopSignal(int signal) { g_stopSignal = signal; }

} // namespace

Interrupted::Interrupted(int signal)
    : std::runtime_error(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM")), signal_(signal)
{
}

void CatchStopSignals()
{
    std::signal(SIGINT, NoteStopSignal);
    std::signal(SIGTERM, NoteStopSignal);
}

void ThrowIfStopped()
{
    if (g_stopSignal != 0) {
        throw Interrupted(g_stopSignal);
    }
}

} // namespace krv5play
