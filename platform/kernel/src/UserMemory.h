// The user memory of the request being dispatched on this thread, which
// ProbeForWrite checks user pointers against.
#pragma once

#include "platform/kernel/host/IoManager.h"

#include <vector>

namespace kernel::detail {

// For the length of one dispatch call; null: a kernel-mode sender, which has no
// user memory. Scopes nest (a driver may send a request while it dispatches one).
class CallerMemoryScope {
public:
    explicit CallerMemoryScope(const std::vector<UserRange>* ranges);
    ~CallerMemoryScope();
    CallerMemoryScope(const CallerMemoryScope&) = delete;
    CallerMemoryScope& operator=(const CallerMemoryScope&) = delete;

private:
    const std::vector<UserRange>* previous_;
};

// The status ProbeForWrite raises for the range, or STATUS_SUCCESS.
NTSTATUS CheckUserWrite(const void* address, size_t length, ULONG alignment);

}  // namespace kernel::detail
