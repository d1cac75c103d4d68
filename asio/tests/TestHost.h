// A host as the ASIO callbacks see it: plain C functions that record what the
// driver asked of them into the fake service's log and let a test act from inside
// the callback. One host at a time (the callbacks carry no context).
#pragma once

#include "asio/AsioInterface.h"
#include "asio/tests/FakeKernelService.h"

#include <functional>
#include <mutex>
#include <vector>

namespace asiotest {

struct SwitchRecord {
    long index = 0;
    bool timeInfo = false;
    AsioTimeInfo info{};
};

class TestHost {
public:
    // answersTimeInfo: what kAsioSupportsTimeInfo answers; withTimeInfoCallback:
    // whether bufferSwitchTimeInfo is filled in.
    TestHost(FakeKernelService& kernel, long answersTimeInfo, bool withTimeInfoCallback);
    ~TestHost();

    ASIOCallbacks* Callbacks() { return &m_Callbacks; }
    std::vector<SwitchRecord> Switches() const;
    std::vector<long> Messages() const;
    // Runs inside every following buffer switch, on the notification thread.
    void OnSwitch(std::function<void(long index)> action);

private:
    static void BufferSwitch(long index, ASIOBool directProcess);
    static long AsioMessage(long selector, long value, void* message, double* opt);
    static ASIOTime* BufferSwitchTimeInfo(ASIOTime* time, long index, ASIOBool directProcess);
    void Switch(long index, const ASIOTime* time);

    FakeKernelService& m_Kernel;
    long m_AnswersTimeInfo;
    ASIOCallbacks m_Callbacks{};
    mutable std::mutex m_Mutex;
    std::vector<SwitchRecord> m_Switches;
    std::vector<long> m_Messages;
    std::function<void(long)> m_Action;
};

} // namespace asiotest
