/*
 * Wraps another device backend and forwards each call to it unchanged. Along the way it counts
 * successful opens, closes and control requests under one mutex. Closes wake any thread waiting
 * for the open-handle count to reach a given value.
 */
#include "api/tests/CountingBackend.h"

namespace krv5test {

int32_t CountingBackend::Open(const std::string& path, Handle* handle)
{
    const int32_t status = inner_.Open(path, handle);
    // Only a non-negative status counts as an open, so a failed open never raises the count.
    if (status >= 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++openHandles_;
    }
    return status;
}

void CountingBackend::Close(Handle handle)
{
    inner_.Close(handle);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --openHandles_;
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    changed_.notify_all();
}

void CountingBackend::Control(Handle handle, cardhost::IoRequest request, cardhost::IoDone done)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counted before forwarding, so a request counts even when the driver refuses it.
        ++requests_;
    }
    inner_.Control(handle, std::move(request), std::move(done));
}

unsigned CountingBackend::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

unsigned CountingBackend::OpenHandles() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return openHandles_;
}

bool CountingBackend::WaitForOpenHandles(unsigned count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate form rechecks the count after each wakeup. It returns false if the count is
    // not reached before the timeout.
    return changed_.wait_for(lock, timeout, [&] { return openHandles_ == count; });
}

} // namespace krv5test
