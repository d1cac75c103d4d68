// The client side of the card host's socket, modelled on DeviceIoControl: one
// object is one open handle of a device. Calls are synchronous (Call) or
// overlapped (Start); a reply's bytes reach the caller's output also when the
// status reports a failure; an overlapped call may wait for as long as the driver
// keeps it pending; closing the handle cancels every call still waiting.
#pragma once

#include "transport/CardAddress.h"
#include "transport/Frame.h"
#include "transport/Socket.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace transport {

// NTSTATUS values the client side produces itself.
inline constexpr int32_t kStatusSuccess = 0;
inline constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000D);
inline constexpr int32_t kStatusCancelled = static_cast<int32_t>(0xC0000120);
inline constexpr int32_t kStatusConnectionDisconnected = static_cast<int32_t>(0xC000020C);

// "status 0xC0000001", for messages.
std::string FormatStatus(int32_t status);

struct IoStatus {
    int32_t status = 0;
    uint32_t information = 0;
    bool Succeeded() const { return status >= 0; }
};

class ControlClient;

// One overlapped call. The output buffer given to Start must stay valid until the
// call is done; once done (completed, cancelled or the connection lost) it is never
// touched again.
class PendingCall {
public:
    bool IsDone() const;
    IoStatus Wait() const;
    // False when the call is still waiting after `milliseconds`.
    bool WaitFor(uint32_t milliseconds) const;
    IoStatus Result() const;

private:
    friend class ControlClient;
    PendingCall(void* output, uint32_t outputLength, bool copyBackRegion,
                std::function<void()> onComplete);
    void Complete(const IoStatus& status, const std::vector<uint8_t>* reply);

    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    void* output_;
    uint32_t outputLength_;
    bool copyBackRegion_;  // method neither: the reply is the caller's whole region
    std::function<void()> onComplete_;
    bool claimed_ = false;   // a completion has been taken; later ones are ignored
    bool finished_ = false;  // results and callback are done; waiters may go
    IoStatus status_;
};

class ControlClient {
public:
    // Connects to the card host and opens `devicePath` (e.g. "\\.\KRV5Cntrl").
    // On failure returns null and says why in `error`.
    static std::unique_ptr<ControlClient> Open(const CardAddress& address,
                                               const std::string& devicePath, std::string* error);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    IoStatus Call(uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength);
    std::shared_ptr<PendingCall> Start(uint32_t code, const void* input, uint32_t inputLength,
                                       void* output, uint32_t outputLength,
                                       std::function<void()> onComplete = {});
    // Asks the host to cancel a waiting call; the call completes with the status the
    // driver gives it (STATUS_CANCELLED when it honours the cancel).
    void Cancel(const PendingCall& call);
    // The simulator's own account of a board (text), beside the device.
    IoStatus QueryBoard(uint32_t cardIndex, std::string* text);
    // Closes the handle: waiting calls complete with STATUS_CANCELLED.
    void Close();

private:
    explicit ControlClient(Socket socket);
    std::shared_ptr<PendingCall> Submit(Frame frame, void* output, uint32_t outputLength,
                                        bool copyBackRegion, std::function<void()> onComplete);
    void ReadReplies();
    void FailAll(int32_t status);

    Socket socket_;
    std::mutex sendMutex_;
    std::mutex callsMutex_;
    std::map<uint32_t, std::shared_ptr<PendingCall>> calls_;
    uint32_t nextId_ = 1;
    bool closed_ = false;
    bool disconnected_ = false;  // the reader saw the connection end
    std::thread reader_;
};

} // namespace transport
