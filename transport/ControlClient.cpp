#include "transport/ControlClient.h"

#include "common/ControlProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace transport {

std::string FormatStatus(int32_t status)
{
    char text[24];
    std::snprintf(text, sizeof text, "status 0x%08X", static_cast<uint32_t>(status));
    return text;
}

// ---- PendingCall ----------------------------------------------------------------

PendingCall::PendingCall(void* output, uint32_t outputLength, bool copyBackRegion,
                         std::function<void()> onComplete)
    : output_(output), outputLength_(outputLength), copyBackRegion_(copyBackRegion),
      onComplete_(std::move(onComplete))
{
}

bool PendingCall::IsDone() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

IoStatus PendingCall::Wait() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_; });
    return status_;
}

bool PendingCall::WaitFor(uint32_t milliseconds) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return finished_; });
}

IoStatus PendingCall::Result() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void PendingCall::Complete(const IoStatus& status, const std::vector<uint8_t>* reply)
{
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (claimed_) {
            return;
        }
        claimed_ = true;
        status_ = status;
        if (reply != nullptr && output_ != nullptr) {
            // Never more than the caller's buffer, whatever the peer sent.
            const size_t bytes = std::min<size_t>(reply->size(), outputLength_);
            if (bytes > 0) {  // an empty reply has no data pointer to copy from
                std::memcpy(output_, reply->data(), bytes);
            }
            if (!copyBackRegion_) {
                status_.information = static_cast<uint32_t>(bytes);
            }
        }
        notify = std::move(onComplete_);
    }
    // The callback runs before waiters wake, so that a waiter sees its effects.
    if (notify) {
        notify();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
}

// ---- ControlClient ----------------------------------------------------------------

ControlClient::ControlClient(Socket socket) : socket_(std::move(socket))
{
    reader_ = std::thread([this] { ReadReplies(); });
}

std::unique_ptr<ControlClient> ControlClient::Open(const CardAddress& address,
                                                   const std::string& devicePath, std::string* error)
{
    Socket socket = Socket::Connect(address, error);
    if (!socket.IsValid()) {
        return nullptr;
    }
    std::unique_ptr<ControlClient> client(new ControlClient(std::move(socket)));
    Frame open;
    open.kind = FrameKind::Open;
    open.payload.assign(devicePath.begin(), devicePath.end());
    const IoStatus status = client->Submit(std::move(open), nullptr, 0, false, {})->Wait();
    if (!status.Succeeded()) {
        *error = "cannot open " + devicePath + " on the card host at " + address.ToString() +
                 " (" + FormatStatus(status.status) + ")";
        return nullptr;
    }
    return client;
}

ControlClient::~ControlClient() { Close(); }

void ControlClient::Close()
{
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
    }
    // Cancelled before the reader sees the connection end, so waiting callers learn
    // that their handle closed rather than that the host went away.
    FailAll(kStatusCancelled);
    Frame close;
    close.kind = FrameKind::Close;
    std::vector<uint8_t> bytes;
    EncodeFrame(close, bytes);
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        socket_.SendAll(bytes.data(), bytes.size());
    }
    socket_.Interrupt();
    if (reader_.joinable()) {
        reader_.join();
    }
    socket_.Close();
}

std::shared_ptr<PendingCall> ControlClient::Submit(Frame frame, void* output, uint32_t outputLength,
                                                   bool copyBackRegion,
                                                   std::function<void()> onComplete)
{
    std::shared_ptr<PendingCall> call(
        new PendingCall(output, outputLength, copyBackRegion, std::move(onComplete)));
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        if (closed_ || disconnected_) {
            // Nobody reads replies any more: fail now rather than wait for ever.
            call->Complete({closed_ ? kStatusCancelled : kStatusConnectionDisconnected, 0}, nullptr);
            return call;
        }
        frame.id = nextId_++;
        calls_[frame.id] = call;
    }
    std::vector<uint8_t> bytes;
    EncodeFrame(frame, bytes);
    bool sent;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        sent = socket_.SendAll(bytes.data(), bytes.size());
    }
    if (!sent) {
        FailAll(kStatusConnectionDisconnected);
    }
    return call;
}

std::shared_ptr<PendingCall> ControlClient::Start(uint32_t code, const void* input,
                                                  uint32_t inputLength, void* output,
                                                  uint32_t outputLength,
                                                  std::function<void()> onComplete)
{
    Frame frame;
    frame.kind = FrameKind::Control;
    frame.code = code;
    frame.arg = outputLength;
    const auto* inputBytes = static_cast<const uint8_t*>(input);
    if (krv5::ControlCodeMethod(code) != krv5::kMethodNeither) {
        if (inputBytes != nullptr) {
            frame.payload.assign(inputBytes, inputBytes + inputLength);
        }
        return Submit(std::move(frame), output, outputLength, false, std::move(onComplete));
    }
    // Method neither: the region travels behind the call's input length, so that the
    // driver sees the real call, and comes back into the caller's own region.
    const uint32_t regionBytes = NeitherRegionBytes(code, inputLength);
    if (regionBytes == 0 || inputBytes == nullptr) {
        std::shared_ptr<PendingCall> refused(new PendingCall(nullptr, 0, false, std::move(onComplete)));
        refused->Complete({kStatusInvalidParameter, 0}, nullptr);
        return refused;
    }
    const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&inputLength);
    frame.payload.assign(lengthBytes, lengthBytes + sizeof inputLength);
    frame.payload.insert(frame.payload.end(), inputBytes, inputBytes + regionBytes);
    return Submit(std::move(frame), const_cast<void*>(input), regionBytes, true,
                  std::move(onComplete));
}

IoStatus ControlClient::Call(uint32_t code, const void* input, uint32_t inputLength, void* output,
                             uint32_t outputLength)
{
    return Start(code, input, inputLength, output, outputLength)->Wait();
}

void ControlClient::Cancel(const PendingCall& call)
{
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        for (const auto& [callId, pending] : calls_) {
            if (pending.get() == &call) {
                id = callId;
            }
        }
    }
    if (id == 0) {
        return;
    }
    Frame cancel;
    cancel.kind = FrameKind::Cancel;
    cancel.id = id;
    std::vector<uint8_t> bytes;
    EncodeFrame(cancel, bytes);
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_.SendAll(bytes.data(), bytes.size());
}

IoStatus ControlClient::QueryBoard(uint32_t cardIndex, std::string* text)
{
    Frame query;
    query.kind = FrameKind::BoardQuery;
    query.arg = cardIndex;
    std::vector<char> reply(kMaxPayloadBytes);
    const IoStatus status =
        Submit(std::move(query), reply.data(), static_cast<uint32_t>(reply.size()), false, {})->Wait();
    text->assign(reply.data(), status.information);
    return status;
}

void ControlClient::ReadReplies()
{
    ReadFrames(socket_, [this](Frame& frame) {
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard<std::mutex> lock(callsMutex_);
            const auto it = calls_.find(frame.id);
            if (it == calls_.end() || frame.kind != FrameKind::Reply) {
                return true;  // a reply to a call already failed, or noise from a newer host
            }
            call = it->second;
            calls_.erase(it);
        }
        call->Complete({static_cast<int32_t>(frame.code), frame.arg}, &frame.payload);
        return true;
    });
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        disconnected_ = true;
    }
    FailAll(kStatusConnectionDisconnected);
}

void ControlClient::FailAll(int32_t status)
{
    std::map<uint32_t, std::shared_ptr<PendingCall>> calls;
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        calls.swap(calls_);
    }
    for (auto& [id, call] : calls) {
        call->Complete({status, 0}, nullptr);
    }
}

} // namespace transport
