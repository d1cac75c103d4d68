/*
 * Routes the driver's context-free C callbacks to the single live TestHost through a global
 * pointer that the constructor sets and the destructor clears. Each buffer switch is recorded
 * under the host's mutex and bracketed by "switch begins" and "switch ends" notes in the kernel
 * log. The test's action runs between those two notes.
 */
#include "asio/tests/TestHost.h"

namespace asiotest {

namespace {

TestHost* g_Host = nullptr;

} // namespace

TestHost::TestHost(FakeKernelService& kernel, long answersTimeInfo, bool withTimeInfoCallback)
    : m_Kernel(kernel), m_AnswersTimeInfo(answersTimeInfo)
{
    m_Callbacks.bufferSwitch = &BufferSwitch;
    m_Callbacks.asioMessage = &AsioMessage;
    // Left null, only bufferSwitch is offered to the driver.
    m_Callbacks.bufferSwitchTimeInfo = withTimeInfoCallback ? &BufferSwitchTimeInfo : nullptr;
    g_Host = this;
}

TestHost::~TestHost()
{
    g_Host = nullptr;
}

std::vector<SwitchRecord> TestHost::Switches() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Switches;
}

std::vector<long> TestHost::Messages() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Messages;
}

void TestHost::OnSwitch(std::function<void(long)> action)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Action = std::move(action);
}

void TestHost::BufferSwitch(long index, ASIOBool)
{
    g_Host->Switch(index, nullptr);
}

ASIOTime* TestHost::BufferSwitchTimeInfo(ASIOTime* time, long index, ASIOBool)
{
    g_Host->Switch(index, time);
    return time;
}

long TestHost::AsioMessage(long selector, long, void*, double*)
{
    {
        std::lock_guard<std::mutex> lock(g_Host->m_Mutex);
        g_Host->m_Messages.push_back(selector);
    }
    // Only kAsioSupportsTimeInfo gets the configured answer; every other selector answers 0.
    return selector == kAsioSupportsTimeInfo ? g_Host->m_AnswersTimeInfo : 0;
}

void TestHost::Switch(long index, const ASIOTime* time)
{
    // The action is copied under the lock and run outside it, so it may call OnSwitch or Switches
    // without deadlocking on the non-recursive mutex.
    std::function<void(long)> action;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        SwitchRecord record;
        record.index = index;
        record.timeInfo = time != nullptr;
        if (time != nullptr) {
            record.info = time->timeInfo;
        }
        m_Switches.push_back(record);
        action = m_Action;
    }
    // The notes go to the kernel's log so a test can order the switch against the driver's
    // requests.
    m_Kernel.Note("switch begins");
    if (action) {
        action(index);
    }
    m_Kernel.Note("switch ends");
}

} // namespace asiotest
