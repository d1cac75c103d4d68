// The kernel clock, in 100 ns units. Tests run it virtually (host/Clock.h); the
// card host runs it in real time.
#pragma once

#include "platform/kernel/NtDef.h"

// Time since start-up.
ULONGLONG KeQueryInterruptTime();
// Time since 1 January 1601 (UTC).
VOID KeQuerySystemTime(PLARGE_INTEGER currentTime);
// A counter of the kernel clock; the frequency is 10 MHz.
LARGE_INTEGER KeQueryPerformanceCounter(PLARGE_INTEGER performanceFrequency);

// Busy wait of the given microseconds. On the virtual clock it advances the clock
// instead of waiting.
VOID KeStallExecutionProcessor(ULONG microseconds);

// Blocks the calling thread for the interval: negative = relative 100 ns units,
// positive = absolute system time. Only at PASSIVE_LEVEL or APC_LEVEL.
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE waitMode, BOOLEAN alertable, PLARGE_INTEGER interval);
