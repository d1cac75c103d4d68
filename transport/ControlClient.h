// The client side of the card host's socket, modelled on DeviceIoControl: one
// object is one open handle of a device. Calls are synchronous (Call) or
// overlapped (Start); a reply's bytes reach the caller's output also when the
// status reports a failure; an overlapped call may wait for as long as the driver
// keeps it pending; closing the handle cancels every call still waiting.
#pragma once

#include "common/KsProtocol.h"
#include "transport/BoardAudio.h"
#include "transport/CallTimeout.h"
#include "transport/CardAddress.h"
#include "transport/Frame.h"
#include "transport/Socket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace transport {

// NTSTATUS values the client side produces itself.
inline constexpr int32_t kStatusSuccess = 0;
inline constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000D);
inline constexpr int32_t kStatusIoTimeout = static_cast<int32_t>(0xC00000B5);
inline constexpr int32_t kStatusCancelled = static_cast<int32_t>(0xC0000120);
inline constexpr int32_t kStatusConnectionDisconnected = static_cast<int32_t>(0xC000020C);

// "status 0xC0000001", for messages; a call that timed out says so in words.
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
    enum class ReplyKind {
        Buffered,  // information = the reply bytes copied
        Region,    // method neither: the reply is the caller's whole region
        Ks,        // kernel streaming: the driver's information as it came
    };
    PendingCall(void* output, uint32_t outputLength, ReplyKind kind, std::function<void()> onComplete);
    void Complete(const IoStatus& status, const std::vector<uint8_t>* reply);

    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    void* output_;
    uint32_t outputLength_;
    ReplyKind replyKind_;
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
    // Connects without opening a device: for the board's outside world and listings.
    static std::unique_ptr<ControlClient> Connect(const CardAddress& address, std::string* error);
    // Opens pin connect.pinId of the filter at `filterPath` ("\\.\<link>\Wave") with
    // the data format (a DataFormat and its wave format, formatBytes long). On failure
    // returns null, says why in `error` and gives the driver's status in `status`.
    static std::unique_ptr<ControlClient> OpenPin(const CardAddress& address, const std::string& filterPath,
                                                  const kswire::PinConnect& connect, const void* format,
                                                  uint32_t formatBytes, std::string* error, int32_t* status);
    // User paths of the enabled device interfaces of a category, in registration order.
    static bool ListInterfaces(const CardAddress& address, const kswire::Guid& category,
                               std::vector<std::string>* paths, std::string* error);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    // Synchronous: waits for the reply at most the call timeout, then gives the call
    // up (asking the host to cancel it) and returns kStatusIoTimeout.
    IoStatus Call(uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength);
    // Milliseconds, kNoCallTimeout to wait for ever; a new client takes the process's
    // setting ($KRV5_CARD_TIMEOUT). Overlapped calls are never limited.
    void SetCallTimeout(uint32_t milliseconds) { callTimeoutMs_ = milliseconds; }
    std::shared_ptr<PendingCall> Start(uint32_t code, const void* input, uint32_t inputLength,
                                       void* output, uint32_t outputLength,
                                       std::function<void()> onComplete = {});
    // One synchronous call of a batch; `status` is its result.
    struct BatchCall {
        uint32_t code = 0;
        const void* input = nullptr;
        uint32_t inputLength = 0;
        void* output = nullptr;
        uint32_t outputLength = 0;
        IoStatus status{};
    };
    // Each call as Call makes it (in order, with its timeout), but all are sent before
    // the first answer is awaited: a batch costs one round trip, not one per call.
    void CallAll(std::vector<BatchCall>& calls);
    // Asks the host to cancel a waiting call; the call completes with the status the
    // driver gives it (STATUS_CANCELLED when it honours the cancel).
    void Cancel(const PendingCall& call);
    // The simulator's own account of a board (text), beside the device.
    IoStatus QueryBoard(uint32_t cardIndex, std::string* text);

    // The simulated board's outside world (card index as krv5-card counts its boards).
    // Takes up to maxFrames (0: as many as one reply carries) of what the output played.
    IoStatus TakeDacOutput(uint32_t cardIndex, uint32_t maxFrames, CapturedBlock* block);
    IoStatus TakeSpdifOutput(uint32_t cardIndex, uint32_t maxFrames, CapturedBlock* block);
    IoStatus SetCaptureLimit(uint32_t cardIndex, uint64_t frames);
    IoStatus SetAdcInput(uint32_t cardIndex, const InputSignal& signal);
    IoStatus SetSpdifInput(uint32_t cardIndex, const InputSignal& signal);
    IoStatus SetSpdifInputRate(uint32_t cardIndex, uint32_t hz);

    // Closes the handle: waiting calls complete with STATUS_CANCELLED.
    void Close();

private:
    explicit ControlClient(Socket socket);
    // Sends a handle-less request and waits for its reply.
    IoStatus Exchange(Frame frame, std::vector<uint8_t>* reply);
    // Waits for a call within the call timeout.
    IoStatus Await(const std::shared_ptr<PendingCall>& call);
    IoStatus BoardAudio(uint32_t cardIndex, BoardAudioOp op, std::vector<uint8_t> payload,
                        std::vector<uint8_t>* reply = nullptr);
    IoStatus TakeOutput(uint32_t cardIndex, BoardAudioOp op, uint32_t maxFrames, CapturedBlock* block);
    std::shared_ptr<PendingCall> Submit(Frame frame, void* output, uint32_t outputLength,
                                        PendingCall::ReplyKind kind, std::function<void()> onComplete);
    // A control request registered under a fresh id, its frame appended to `bytes`;
    // a request that cannot travel completes at once and appends nothing.
    std::shared_ptr<PendingCall> Queue(uint32_t code, const void* input, uint32_t inputLength, void* output,
                                       uint32_t outputLength, std::function<void()> onComplete,
                                       std::vector<uint8_t>& bytes);
    std::shared_ptr<PendingCall> Register(Frame frame, void* output, uint32_t outputLength,
                                          PendingCall::ReplyKind kind, std::function<void()> onComplete,
                                          std::vector<uint8_t>& bytes);
    // Sends what Queue or Register appended; a failed send fails every waiting call.
    void SendQueued(const std::vector<uint8_t>& bytes);
    void ReadReplies();
    void FailAll(int32_t status);

    Socket socket_;
    std::mutex sendMutex_;
    std::mutex callsMutex_;
    std::map<uint32_t, std::shared_ptr<PendingCall>> calls_;
    uint32_t nextId_ = 1;
    bool closed_ = false;
    bool disconnected_ = false;  // the reader saw the connection end
    std::atomic<uint32_t> callTimeoutMs_;
    std::thread reader_;
};

} // namespace transport
