// The kernel clock seen by KeQueryInterruptTime, KeStallExecutionProcessor and
// every timed wait. Virtual by default: time moves only when a test (or a stall)
// advances it, so tests are deterministic. The card host switches to real time.
#pragma once

#include "platform/kernel/NtDef.h"

namespace kernel {

enum class ClockMode { Virtual, Real };

// Time keeps running from its current value across a switch.
void SetClockMode(ClockMode mode);
ClockMode GetClockMode();

inline constexpr ULONGLONG kTicksPerMicrosecond = 10;
inline constexpr ULONGLONG kTicksPerMillisecond = 10'000;

// Current kernel time in 100 ns units since start-up.
ULONGLONG Now();

// Virtual clock only (ends the process in real mode): moves the clock forward by
// interval (100 ns units) at once and wakes every sleeper whose deadline passed.
void AdvanceVirtualClock(ULONGLONG interval);

// Virtual clock only: moves the clock forward to time, waking the sleepers that
// are due; a clock already at or past time stays where it is. For a host that
// drives the kernel clock from its own time source.
void AdvanceVirtualClockTo(ULONGLONG time);

// Blocks until every live system thread is blocked in a kernel wait that the
// current state cannot satisfy (a delay whose deadline is still ahead, an event not
// set...) and no DPC is queued or running. Returns false if that did not happen
// within realTimeoutMs of real time (a test failure, not a way to wait).
bool WaitForSystemThreadsBlocked(unsigned realTimeoutMs = 10'000);

// Virtual clock only: runs interval of virtual time in steps, stopping at every
// timed-wait deadline on the way so that each sleeper wakes when it is due and
// runs until it blocks again; a 250 ms loop advanced by 1 s runs four times.
// Returns false if the system threads did not settle (see above).
bool RunVirtualTime(ULONGLONG interval, unsigned realTimeoutMs = 10'000);

}  // namespace kernel
