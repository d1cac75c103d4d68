// Where the mixer program's start-up spends its time. When the environment variable
// KRV5MIXER_STARTUP_TRACE names a file, each step appends one line to it: the
// milliseconds since the process was created, then the step. Without it nothing is
// written and a step costs one test.
#pragma once

namespace krv5app {

inline constexpr char kStartupTraceVariable[] = "KRV5MIXER_STARTUP_TRACE";

void TraceStartup(const char* step);

} // namespace krv5app
