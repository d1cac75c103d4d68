/*
 * Opens the control device path with CreateFileA and wraps the handle as the driver's two links.
 * The device link issues each request as a blocking DeviceIoControl and ignores its result. The
 * notify link opens the path for overlapped I/O and owns two manual-reset events: one that the
 * OVERLAPPED signals when the wait-notify request completes, and one that Interrupt sets. Wait
 * sleeps on both. The destructor cancels a request that is still out before it closes the events
 * and the handle.
 */
#include "asio/KernelLinks.h"

#include "common/ControlProtocol.h"

#include <windows.h>

namespace asiokrv5 {

namespace {

HANDLE OpenHandle(const char* path, DWORD flags)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

class KernelDeviceLink final : public DeviceLink {
public:
    explicit KernelDeviceLink(HANDLE handle) : m_Handle(handle) {}
    ~KernelDeviceLink() override { CloseHandle(m_Handle); }
    KernelDeviceLink(const KernelDeviceLink&) = delete;
    KernelDeviceLink& operator=(const KernelDeviceLink&) = delete;

    void Call(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength) override
    {
        DWORD returned = 0;
        DeviceIoControl(m_Handle, code, input, inputLength, output, outputLength, &returned, nullptr);
    }

private:
    const HANDLE m_Handle;
};

class KernelNotifyLink final : public NotifyLink {
public:
    KernelNotifyLink(HANDLE handle, HANDLE completed, HANDLE interrupt)
        : m_Handle(handle), m_Completed(completed), m_Interrupt(interrupt)
    {
    }
    ~KernelNotifyLink() override
    {
        if (m_Outstanding) {
            Cancel();
        }
        CloseHandle(m_Interrupt);
        CloseHandle(m_Completed);
        CloseHandle(m_Handle);
    }
    KernelNotifyLink(const KernelNotifyLink&) = delete;
    KernelNotifyLink& operator=(const KernelNotifyLink&) = delete;

    NotifyResult Send() override
    {
        // A set interrupt event stops the request from being sent at all. Nothing here resets that
        // event, so once Interrupt is called this holds for every later Send.
        if (WaitForSingleObject(m_Interrupt, 0) == WAIT_OBJECT_0) {
            return NotifyResult::Interrupted;
        }
        m_Overlapped = OVERLAPPED{};
        m_Overlapped.hEvent = m_Completed;
        // The completion event is reset before the request is sent, so Wait cannot wake on the
        // signal of the previous request.
        ResetEvent(m_Completed);
        DWORD bytes = 0;
        if (DeviceIoControl(m_Handle, ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0, &bytes, &m_Overlapped)) {
            // The driver finished the request synchronously. m_Outstanding stays false, so a Wait
            // after this returns Failed and the destructor cancels nothing.
            return NotifyResult::CompletedAtOnce;
        }
        if (GetLastError() != ERROR_IO_PENDING) {
            return NotifyResult::Failed;
        }
        m_Outstanding = true;
        return NotifyResult::Pending;
    }

    NotifyResult Wait() override
    {
        if (!m_Outstanding) {
            return NotifyResult::Failed;
        }
        const HANDLE events[] = {m_Completed, m_Interrupt};
        // When both events are signalled, WaitForMultipleObjects reports the lowest index, so a
        // completed request wins over an interrupt. Only an interrupt alone cancels.
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            Cancel();
            return NotifyResult::Interrupted;
        }
        m_Outstanding = false;
        DWORD bytes = 0;
        // The completion event is already signalled, so the result is read without blocking.
        return GetOverlappedResult(m_Handle, &m_Overlapped, &bytes, FALSE) ? NotifyResult::Completed
                                                                           : NotifyResult::Failed;
    }

    void Interrupt() override { SetEvent(m_Interrupt); }

private:
    // The driver writes the OVERLAPPED when it completes: the request must be over
    // before the structure is reused or freed.
    void Cancel()
    {
        DWORD bytes = 0;
        // CancelIoEx may find the request already finished. The blocking GetOverlappedResult then
        // simply returns, and either way the OVERLAPPED is free afterwards.
        CancelIoEx(m_Handle, &m_Overlapped);
        GetOverlappedResult(m_Handle, &m_Overlapped, &bytes, TRUE);
        m_Outstanding = false;
    }

    const HANDLE m_Handle;
    const HANDLE m_Completed;
    const HANDLE m_Interrupt;
    OVERLAPPED m_Overlapped{};
    bool m_Outstanding = false;  // only the notification thread touches the request
};

} // namespace

std::unique_ptr<DeviceLink> OpenKernelDevice(const char* path)
{
    const HANDLE handle = OpenHandle(path, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<KernelDeviceLink>(handle);
}

std::unique_ptr<NotifyLink> OpenKernelNotify(const char* path)
{
    const HANDLE handle = OpenHandle(path, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    // Both events are manual-reset and start unsignalled: Send resets the completion event itself,
    // and the interrupt event stays set once Interrupt is called.
    const HANDLE completed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE interrupt = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // On a partial failure every handle made so far is closed, so a null return leaves nothing
    // open.
    if (completed == nullptr || interrupt == nullptr) {
        if (completed != nullptr) {
            CloseHandle(completed);
        }
        if (interrupt != nullptr) {
            CloseHandle(interrupt);
        }
        CloseHandle(handle);
        return nullptr;
    }
    return std::make_unique<KernelNotifyLink>(handle, completed, interrupt);
}

} // namespace asiokrv5
