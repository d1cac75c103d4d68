// Passes every call on to the card host's real backend and counts what reached it,
// so that a test can tell whether KRV5Api sent a request at all and when the card
// host closed a handle.
#pragma once

#include "cardhost/DeviceBackend.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace krv5test {

class CountingBackend final : public cardhost::DeviceBackend {
public:
    explicit CountingBackend(cardhost::DeviceBackend& inner) : inner_(inner) {}

    int32_t Open(const std::string& path, Handle* handle) override;
    void Close(Handle handle) override;
    void Control(Handle handle, cardhost::IoRequest request, cardhost::IoDone done) override;
    void Cancel(Handle handle) override { inner_.Cancel(handle); }
    int32_t DescribeBoard(uint32_t cardIndex, std::string* text) override
    {
        return inner_.DescribeBoard(cardIndex, text);
    }

    // Device-control requests that reached the driver, all codes together.
    unsigned Requests() const;
    unsigned OpenHandles() const;
    // The card host closes a handle when it sees the client's connection end, a
    // moment after the client let go: false if that did not happen in time.
    bool WaitForOpenHandles(unsigned count, std::chrono::milliseconds timeout);

private:
    cardhost::DeviceBackend& inner_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    unsigned requests_ = 0;
    unsigned openHandles_ = 0;
};

} // namespace krv5test
