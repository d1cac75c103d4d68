// Message pumping for tests of windows that receive posted notices and timer ticks:
// dispatch this thread's messages until a condition holds, with a bounded wait
// between batches, so a test never sleeps on the chance that something arrived.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace krv5model::test {

// Dispatches messages until `done` holds (true) or `milliseconds` passed (false).
// Also wakes when `object` (a process, an event; may be null) is signalled.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds, HANDLE object = nullptr);

// Dispatches whatever is queued now, waiting for nothing.
void PumpPending();

// The path of a program in this test program's folder.
std::string ProgramBeside(const char* name);

// Runs `program` with `arguments` while this thread keeps dispatching its messages
// (the program's changes reach this thread's windows as notices); its exit code, or
// -1 when it could not start or did not end within `milliseconds` (then it is ended).
int RunWhilePumping(const std::string& program, const std::string& arguments, DWORD milliseconds);

} // namespace krv5model::test
