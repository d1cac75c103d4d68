// The kernel's thread object. Drivers see only PKTHREAD/PETHREAD; the header comes
// first so that KeWaitForSingleObject can wait on a thread like on any dispatcher
// object.
#pragma once

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Threads.h"

#include <functional>
#include <optional>

namespace kernel::detail {

// What a blocked thread waits for; evaluated under the dispatcher lock.
struct WaitBlock {
    std::function<bool()> ready;
    std::optional<ULONGLONG> deadline; // kernel time
};

// Thrown by PsTerminateSystemThread, caught where the system thread started.
struct ThreadExit {
    NTSTATUS status;
};

}  // namespace kernel::detail

struct _KTHREAD {
    DISPATCHER_HEADER Header;       // ThreadObject; SignalState 1 once the thread ended
    LONG ReferenceCount;            // interlocked
    KPRIORITY Priority;             // under the dispatcher lock
    bool IsSystemThread;
    PKSTART_ROUTINE StartRoutine;
    PVOID StartContext;
    NTSTATUS ExitStatus;
    const kernel::detail::WaitBlock* CurrentWait; // under the dispatcher lock
};

namespace kernel::detail {

// A new thread object with one reference, known to ObDereferenceObject.
PKTHREAD NewThreadObject(bool isSystemThread);
// Ends the process for a pointer that is not a live thread object.
PKTHREAD CheckedThread(PVOID object, const char* caller);
// Makes thread the calling host thread's thread object (taking over one reference).
void AdoptCurrentThread(PKTHREAD thread);

}  // namespace kernel::detail
