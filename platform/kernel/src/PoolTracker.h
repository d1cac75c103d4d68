// Bookkeeping of live pool allocations. Its own containers allocate with malloc:
// the process's operator delete consults the tracker, so the tracker must never
// call back into operator new/delete.
#pragma once

#include "platform/kernel/NtDef.h"

#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kernel::detail {

template <class T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) noexcept {}
    T* allocate(size_t n)
    {
        void* p = std::malloc(n * sizeof(T));
        if (!p) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { std::free(p); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const noexcept { return true; }
};

class PoolTracker {
public:
    struct Entry {
        ULONG tag;
        SIZE_T size;
    };

    // Lives until the process ends (operator delete may run during static teardown).
    static PoolTracker& Instance();

    // Null when the pool is out or a failure was injected.
    void* Allocate(SIZE_T size, ULONG tag);
    // False when p is not a live pool allocation; *tag gets its tag otherwise.
    bool Free(void* p, ULONG* tag);
    bool Owns(void* p);

    size_t Outstanding(ULONG tag, bool anyTag);
    size_t OutstandingBytes(ULONG tag);
    void InjectFailure(ULONG tag, unsigned skip);
    void ClearFailure();

private:
    PoolTracker() = default;
    bool ShouldFail(ULONG tag);

    using Map = std::unordered_map<void*, Entry, std::hash<void*>, std::equal_to<void*>,
                                   MallocAllocator<std::pair<void* const, Entry>>>;
    std::mutex mutex_;
    Map live_;
    bool failureArmed_ = false;
    ULONG failureTag_ = 0;
    unsigned failureSkip_ = 0;
};

}  // namespace kernel::detail
