// ProbeForWrite over the user memory the I/O manager recorded for the request
// being dispatched on this thread.
#include "platform/kernel/src/UserMemory.h"

#include "platform/kernel/Probe.h"
#include "platform/kernel/src/Fatal.h"

#include <cstdint>

namespace kernel::detail {

namespace {

// Points at the ranges of the request being dispatched on this thread. It is null outside any
// dispatch or for a kernel-mode sender, and then every nonempty probe fails.
thread_local const std::vector<UserRange>* t_callerMemory = nullptr;

// The whole span must lie inside one range. With a range at 0x1000 of length 0x100, a write at
// 0x10F0 of 0x20 bytes ends at 0x1110 and fails.
bool Inside(const UserRange& range, uintptr_t start, uintptr_t end)
{
    const auto from = reinterpret_cast<uintptr_t>(range.start);
    return range.start != nullptr && start >= from && end <= from + range.length;
}

}  // namespace

// Saving the previous pointer and restoring it in the destructor lets scopes nest in LIFO order.
CallerMemoryScope::CallerMemoryScope(const std::vector<UserRange>* ranges) : previous_(t_callerMemory)
{
    t_callerMemory = ranges;
}

CallerMemoryScope::~CallerMemoryScope() { t_callerMemory = previous_; }

// Zero length succeeds before any other check. A span that crosses two adjacent ranges fails,
// since a single writable range must hold all of it.
NTSTATUS CheckUserWrite(const void* address, size_t length, ULONG alignment)
{
    if (length == 0) {
        return STATUS_SUCCESS;
    }
    const auto start = reinterpret_cast<uintptr_t>(address);
    if (alignment > 1 && start % alignment != 0) {
        return STATUS_DATATYPE_MISALIGNMENT;
    }
    const uintptr_t end = start + length;
    // The test end < start catches a length that wraps around the address space.
    if (end < start || t_callerMemory == nullptr) {
        return STATUS_ACCESS_VIOLATION;
    }
    for (const UserRange& range : *t_callerMemory) {
        if (range.writable && Inside(range, start, end)) {
            return STATUS_SUCCESS;
        }
    }
    return STATUS_ACCESS_VIOLATION;
}

}  // namespace kernel::detail

VOID ProbeForWrite(PVOID address, SIZE_T length, ULONG alignment)
{
    const NTSTATUS status = kernel::detail::CheckUserWrite(address, length, alignment);
    if (!NT_SUCCESS(status)) {
        // With no exception handler to catch the raised status, a failed probe is fatal.
        kernel::detail::Fatal("ProbeForWrite(%p, %zu) raised 0x%08X outside an exception handler", address, length,
                              static_cast<unsigned>(status));
    }
}

NTSTATUS ProbeForWriteGuarded(PVOID address, SIZE_T length, ULONG alignment, PUSER_BUFFER_ACCESS access,
                              PVOID context)
{
    const NTSTATUS status = kernel::detail::CheckUserWrite(address, length, alignment);
    // access runs only after the probe passes, and its status becomes the result.
    return NT_SUCCESS(status) ? access(context) : status;
}
