/*
 * Appends timed start-up steps to the file the environment variable names, opening that file on
 * the first trace.
 */
#include "mixer/app/StartupTrace.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace krv5app {

namespace {

// Since the process's creation, so that loading before main counts too.
double MillisecondsSinceStart()
{
    FILETIME created = {};
    FILETIME unused[3] = {};
    FILETIME now = {};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &unused[0], &unused[1], &unused[2]);
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
    };
    // FILETIME counts 100-ns ticks, so 25,000,000 ticks become 2500.0 ms.
    return static_cast<double>(ticks(now) - ticks(created)) / 10000.0; // 100 ns units
}

std::FILE* TraceFile()
{
    // The variable is read and the file opened only on the first call, so later changes to the
    // variable have no effect. A failed open stays nullptr, and nothing is written.
    static std::FILE* const file = [] {
        const char* const path = std::getenv(kStartupTraceVariable);
        return path != nullptr && *path != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

} // namespace

void TraceStartup(const char* step)
{
    std::FILE* const file = TraceFile();
    if (file != nullptr) {
        std::fprintf(file, "%8.1f ms  %s\n", MillisecondsSinceStart(), step);
        // Each line is flushed, so it is in the file even if start-up never finishes.
        std::fflush(file);
    }
}

} // namespace krv5app
