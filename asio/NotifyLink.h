// The notification thread's own handle of the control device: one overlapped
// ICEAPI_ASIO_WAIT_NOTIFY at a time, and a way for the host's threads to make the
// thread let go of it.
//
// Sending and waiting are apart so that the thread can have its next request
// waiting in the driver while it runs a buffer switch: a period that ends during
// the switch then completes that request instead of finding nobody to wake.
#pragma once

namespace asiokrv5 {

enum class NotifyResult {
    Pending,          // Send: the request waits in the driver; Wait collects it
    CompletedAtOnce,  // Send: the driver finished the request without letting it wait
    Completed,        // Wait: the request waited and the driver completed it
    Failed,           // refused, cancelled by the driver, or the handle is gone
    Interrupted,      // Interrupt() was called; nothing waits any more
};

class NotifyLink {
public:
    // A request still out is cancelled and waited for, so that it cannot complete
    // into a link that is gone.
    virtual ~NotifyLink() = default;
    // Sends the request without waiting for it. Only after Wait has collected the
    // previous one: the driver cancels both of two requests that wait together.
    virtual NotifyResult Send() = 0;
    // Waits for the request that Send left pending, or for Interrupt(); either way
    // the request is over when it returns.
    virtual NotifyResult Wait() = 0;
    // From any thread: the waiting call (and every later one) returns Interrupted.
    // A request still with the driver is cancelled and waited for before that,
    // so that no request of this handle is left waiting in the driver, where it
    // would collide with the next stream's first one.
    virtual void Interrupt() = 0;
};

} // namespace asiokrv5
