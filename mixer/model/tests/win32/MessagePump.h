// Message pumping for tests of windows that receive posted notices and timer ticks:
// dispatch this thread's messages until a condition holds, with a bounded wait
// between batches, so a test never sleeps on the chance that something arrived.
#pragma once

#include <windows.h>

#include <functional>

namespace krv5model::test {

// Dispatches messages until `done` holds (true) or `milliseconds` passed (false).
// Also wakes when `object` (a process, an event; may be null) is signalled.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds, HANDLE object = nullptr);

// Dispatches whatever is queued now, waiting for nothing.
void PumpPending();

} // namespace krv5model::test
