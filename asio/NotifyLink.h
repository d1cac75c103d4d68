// The notification thread's own handle of the control device: one overlapped
// ICEAPI_ASIO_WAIT_NOTIFY at a time, and a way for the host's threads to make the
// thread let go of it.
#pragma once

namespace asiokrv5 {

enum class NotifyResult {
    CompletedAtOnce,  // the driver finished the request without letting it wait
    Completed,        // the request waited and the driver completed it
    Failed,           // refused, cancelled by the driver, or the handle is gone
    Interrupted,      // Interrupt() was called; nothing waits any more
};

class NotifyLink {
public:
    virtual ~NotifyLink() = default;
    // Sends the request and waits for it or for Interrupt().
    virtual NotifyResult WaitNotify() = 0;
    // From any thread: the waiting call (and every later one) returns Interrupted.
    // A request already with the driver is cancelled and waited for before that,
    // so that no request of this handle is left waiting in the driver, where it
    // would collide with the next stream's first one.
    virtual void Interrupt() = 0;
};

} // namespace asiokrv5
