/*
 * Records every live pool block in a map from pointer to tag and size, guarded by one mutex.
 * Allocate checks the injected-failure state before calling malloc, Free removes and releases a
 * block, and the counters scan the map. The single instance is built in static storage and never
 * destroyed, so it stays usable when operator delete runs during static teardown.
 */
#include "platform/kernel/src/PoolTracker.h"

namespace kernel::detail {

PoolTracker& PoolTracker::Instance()
{
    alignas(PoolTracker) static unsigned char storage[sizeof(PoolTracker)];
    static PoolTracker* const instance = new (storage) PoolTracker();
    return *instance;
}

// Called with the mutex held. For example, after InjectFailure(tag, 2) the first two matching
// allocations succeed while the skip count drops from 2 to 0, the third fails, and the tracker
// disarms, so one injection causes exactly one failure.
bool PoolTracker::ShouldFail(ULONG tag)
{
    if (!failureArmed_ || (failureTag_ != 0 && failureTag_ != tag)) {
        return false;
    }
    if (failureSkip_ > 0) {
        --failureSkip_;
        return false;
    }
    failureArmed_ = false;
    return true;
}

void* PoolTracker::Allocate(SIZE_T size, ULONG tag)
{
    std::lock_guard lock(mutex_);
    if (ShouldFail(tag)) {
        return nullptr;
    }
    // A zero size becomes one byte so the block gets a distinct, non-null pointer that can serve
    // as a map key.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p) {
        // A failed malloc records nothing, so the tracked counts include only blocks that exist.
        live_.emplace(p, Entry{tag, size});
    }
    return p;
}

// *tag is written only when p is found.
bool PoolTracker::Free(void* p, ULONG* tag)
{
    std::lock_guard lock(mutex_);
    const auto it = live_.find(p);
    if (it == live_.end()) {
        return false;
    }
    *tag = it->second.tag;
    live_.erase(it);
    std::free(p);
    return true;
}

bool PoolTracker::Owns(void* p)
{
    std::lock_guard lock(mutex_);
    return live_.count(p) != 0;
}

// Scans the whole map, so the cost grows with the number of live blocks.
size_t PoolTracker::Outstanding(ULONG tag, bool anyTag)
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [pointer, entry] : live_) {
        if (anyTag || entry.tag == tag) {
            ++count;
        }
    }
    return count;
}

size_t PoolTracker::OutstandingBytes(ULONG tag)
{
    std::lock_guard lock(mutex_);
    size_t bytes = 0;
    for (const auto& [pointer, entry] : live_) {
        if (entry.tag == tag) {
            bytes += entry.size;
        }
    }
    return bytes;
}

void PoolTracker::InjectFailure(ULONG tag, unsigned skip)
{
    std::lock_guard lock(mutex_);
    failureArmed_ = true;
    failureTag_ = tag;
    failureSkip_ = skip;
}

void PoolTracker::ClearFailure()
{
    std::lock_guard lock(mutex_);
    failureArmed_ = false;
}

}  // namespace kernel::detail
