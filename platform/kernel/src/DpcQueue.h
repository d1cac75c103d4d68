// The DPC queue and the thread that runs it. State is guarded by the dispatcher lock.
#pragma once

#include "platform/kernel/Dpc.h"
#include "platform/kernel/src/Dispatcher.h"

#include <condition_variable>
#include <deque>

namespace kernel::detail {

class DpcQueue {
public:
    static DpcQueue& Instance();

    bool Insert(PRKDPC dpc, PVOID argument1, PVOID argument2);
    bool Remove(PRKDPC dpc);
    void Flush();
    // Nothing queued and nothing running (dispatcher lock held).
    bool IdleLocked() const { return queue_.empty() && !running_; }

private:
    DpcQueue() = default;
    void StartThreadLocked();
    void Run();

    std::condition_variable work_;
    std::deque<PRKDPC> queue_;
    bool running_ = false;
    bool threadStarted_ = false;
};

}  // namespace kernel::detail
