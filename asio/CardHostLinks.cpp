/*
 * Wraps a transport::ControlClient, opened at the card address taken from the environment, as the
 * driver's two device links. The device link forwards each synchronous request unchanged. The
 * notify link starts one asynchronous wait-notify call at a time. Its completion callback and
 * Interrupt both set flags under one mutex and wake one condition variable, on which Wait sleeps
 * before it collects the call. The destructor cancels and waits for a call that is still out.
 */
#include "asio/CardHostLinks.h"

#include "common/ControlProtocol.h"
#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace asiokrv5 {

namespace {

// Any error text from reading the address or opening the client is discarded, so callers learn of
// a failure only through a null client.
std::unique_ptr<transport::ControlClient> OpenClient(const char* path)
{
    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    return transport::ControlClient::Open(address, path, &error);
}

class CardHostDeviceLink final : public DeviceLink {
public:
    explicit CardHostDeviceLink(std::unique_ptr<transport::ControlClient> client) : m_Client(std::move(client)) {}

    void Call(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength) override
    {
        m_Client->Call(code, input, inputLength, output, outputLength);
    }

private:
    const std::unique_ptr<transport::ControlClient> m_Client;
};

class CardHostNotifyLink final : public NotifyLink {
public:
    explicit CardHostNotifyLink(std::unique_ptr<transport::ControlClient> client) : m_Client(std::move(client)) {}
    // A call that Send started but Wait never collected is cancelled and waited for here, before
    // the client closes, so that its callback cannot run into a destroyed link.
    ~CardHostNotifyLink() override
    {
        if (m_Call) {
            m_Client->Cancel(*m_Call);
            m_Call->Wait();
        }
    }
    CardHostNotifyLink(const CardHostNotifyLink&) = delete;
    CardHostNotifyLink& operator=(const CardHostNotifyLink&) = delete;

    NotifyResult Send() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Interrupted) {
                return NotifyResult::Interrupted;
            }
            // The flag is cleared before Start issues the call, because the completion callback
            // may run on another thread as soon as the call is out; clearing it afterwards could
            // erase that completion.
            m_Completed = false;
        }
        m_Call = m_Client->Start(ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0, [this] {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Completed = true;
            m_Changed.notify_all();
        });
        // Over the socket every request travels, so none completes "at once".
        return NotifyResult::Pending;
    }

    NotifyResult Wait() override
    {
        // With no call out, because Send was not called or Wait already collected it, there is
        // nothing to wait for.
        if (!m_Call) {
            return NotifyResult::Failed;
        }
        bool interrupted;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_Completed || m_Interrupted; });
            // Completion takes precedence: when both flags are set, interrupted stays false and
            // the call's own status is reported.
            interrupted = !m_Completed;
        }
        // Interrupt only sets the flag; the cancel happens here, and the call is still waited for
        // so that it is over before m_Call is dropped.
        if (interrupted) {
            m_Client->Cancel(*m_Call);
        }
        const transport::IoStatus status = m_Call->Wait();
        m_Call.reset();
        if (interrupted) {
            return NotifyResult::Interrupted;
        }
        return status.Succeeded() ? NotifyResult::Completed : NotifyResult::Failed;
    }

    void Interrupt() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The flag is never cleared, so every later Send on this link returns Interrupted.
        m_Interrupted = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Completed = false;
    bool m_Interrupted = false;
    std::shared_ptr<transport::PendingCall> m_Call;  // the request out, until Wait collects it
    // Last, so that it goes first: closing it completes a call still waiting, whose
    // completion takes the mutex above.
    const std::unique_ptr<transport::ControlClient> m_Client;
};

} // namespace

std::unique_ptr<DeviceLink> OpenCardHostDevice(const char* path)
{
    auto client = OpenClient(path);
    if (!client) {
        return nullptr;
    }
    return std::make_unique<CardHostDeviceLink>(std::move(client));
}

std::unique_ptr<NotifyLink> OpenCardHostNotify(const char* path)
{
    auto client = OpenClient(path);
    if (!client) {
        return nullptr;
    }
    return std::make_unique<CardHostNotifyLink>(std::move(client));
}

} // namespace asiokrv5
