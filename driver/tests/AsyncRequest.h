// A control-device request that may wait: its completion is kept until the test
// looks at it, also when the test ends first.
#pragma once

#include "platform/kernel/host/IoManager.h"

#include <chrono>
#include <future>
#include <memory>

namespace krv5test {

class AsyncRequest {
public:
    AsyncRequest(PFILE_OBJECT file, ULONG code) : result_(done_->get_future())
    {
        kernel::DeviceIoControlAsync(file, code, nullptr, 0, nullptr, 0,
                                     [done = done_](const kernel::IoResult& result) { done->set_value(result); });
    }
    bool Done() const { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    kernel::IoResult Result() const { return result_.get(); }

private:
    std::shared_ptr<std::promise<kernel::IoResult>> done_ = std::make_shared<std::promise<kernel::IoResult>>();
    std::shared_future<kernel::IoResult> result_;
};

} // namespace krv5test
