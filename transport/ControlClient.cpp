/*
 * Multiplexes calls to the card host over one socket, matching each call to its reply by a frame
 * id. Every accepted call goes through Register, which gives it the next id and records a
 * PendingCall in calls_ before its frame is encoded and sent. A reader thread started by the
 * constructor takes each Reply frame off the socket, removes its call from calls_ and completes
 * it. A PendingCall completes once: the first Complete copies the reply into the caller's buffer
 * and any later one does nothing, which is how a timeout, a close or a lost connection settle a
 * race with a late reply. Connect, Open, OpenPin and ListInterfaces each make a new connection,
 * and the last three send one request on it.
 */
#include "transport/ControlClient.h"

#include "common/ControlProtocol.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace transport {

// The 24-byte buffer fits "status 0x" plus eight hex digits.
std::string FormatStatus(int32_t status)
{
    char text[24];
    std::snprintf(text, sizeof text, "status 0x%08X", static_cast<uint32_t>(status));
    // The timeout status gets a plain-language prefix.
    if (status == kStatusIoTimeout) {
        return std::string("no answer within the timeout, ") + text;
    }
    return text;
}

// ---- PendingCall ----------------------------------------------------------------

PendingCall::PendingCall(void* output, uint32_t outputLength, ReplyKind kind, std::function<void()> onComplete)
    : output_(output), outputLength_(outputLength), replyKind_(kind),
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

// True if the call finished within the wait; on false it may still finish later.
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

// Only the first Complete counts; claimed_ is set under the lock before anything else, so a second
// caller, such as Await after a timeout or the reader with a late reply, returns at once.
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
            // For Buffered calls information becomes the bytes actually copied; Ks and Region
            // calls keep the host's value.
            if (replyKind_ == ReplyKind::Buffered) {
                status_.information = static_cast<uint32_t>(bytes);
            }
        }
        notify = std::move(onComplete_);
    }
    // The callback runs before waiters wake, so that a waiter sees its effects.
    if (notify) {
        // Runs outside the lock so the callback can call IsDone or Result; it must not Wait on
        // this call, whose finished_ is still false.
        notify();
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
}

// ---- ControlClient ----------------------------------------------------------------

ControlClient::ControlClient(Socket socket)
    : socket_(std::move(socket)), callTimeoutMs_(CallTimeoutFromEnvironment())
{
    // callTimeoutMs_ was read from the environment just above, so a later SetCallTimeoutForProcess
    // does not change this client; the reader starts last, once socket_ is in place.
    reader_ = std::thread([this] { ReadReplies(); });
}

std::unique_ptr<ControlClient> ControlClient::Connect(const CardAddress& address, std::string* error)
{
    Socket socket = Socket::Connect(address, error);
    if (!socket.IsValid()) {
        return nullptr;
    }
    return std::unique_ptr<ControlClient>(new ControlClient(std::move(socket)));
}

std::unique_ptr<ControlClient> ControlClient::Open(const CardAddress& address,
                                                   const std::string& devicePath, std::string* error)
{
    std::unique_ptr<ControlClient> client = Connect(address, error);
    if (!client) {
        return nullptr;
    }
    // The Open payload is the device path's characters with no terminator.
    Frame open;
    open.kind = FrameKind::Open;
    open.payload.assign(devicePath.begin(), devicePath.end());
    const IoStatus status = client->Exchange(std::move(open), nullptr);
    if (!status.Succeeded()) {
        *error = "cannot open " + devicePath + " on the card host at " + address.ToString() +
                 " (" + FormatStatus(status.status) + ")";
        return nullptr;
    }
    return client;
}

std::unique_ptr<ControlClient> ControlClient::OpenPin(const CardAddress& address, const std::string& filterPath,
                                                      const kswire::PinConnect& connect, const void* format,
                                                      uint32_t formatBytes, std::string* error, int32_t* status)
{
    int32_t ignored = 0;
    // With no status pointer the result goes to a local; it starts as disconnected so a failed
    // connect reports that.
    int32_t& result = status != nullptr ? *status : ignored;
    result = kStatusConnectionDisconnected;
    std::unique_ptr<ControlClient> client = Connect(address, error);
    if (!client) {
        return nullptr;
    }
    PinOpenRequest request;
    request.filterPath = filterPath;
    const auto* name = reinterpret_cast<const uint8_t*>(kswire::kPinCreateName);
    // The create record is the pin-create name without its final char16_t terminator, then the
    // PinConnect struct, then formatBytes of the format.
    request.createBytes.assign(name, name + sizeof kswire::kPinCreateName - sizeof(char16_t));
    const auto* connectBytes = reinterpret_cast<const uint8_t*>(&connect);
    request.createBytes.insert(request.createBytes.end(), connectBytes, connectBytes + sizeof connect);
    const auto* formatData = static_cast<const uint8_t*>(format);
    request.createBytes.insert(request.createBytes.end(), formatData, formatData + formatBytes);
    Frame open;
    open.kind = FrameKind::OpenPin;
    open.payload = EncodePinOpen(request);
    const IoStatus opened = client->Exchange(std::move(open), nullptr);
    result = opened.status;
    if (!opened.Succeeded()) {
        *error = "cannot open pin " + std::to_string(connect.pinId) + " of " + filterPath + " on the card host at " +
                 address.ToString() + " (" + FormatStatus(opened.status) + ")";
        return nullptr;
    }
    return client;
}

bool ControlClient::ListInterfaces(const CardAddress& address, const kswire::Guid& category,
                                   std::vector<std::string>* paths, std::string* error)
{
    std::unique_ptr<ControlClient> client = Connect(address, error);
    if (!client) {
        return false;
    }
    Frame list;
    list.kind = FrameKind::ListInterfaces;
    const auto* guid = reinterpret_cast<const uint8_t*>(&category);
    // The request payload is the raw bytes of the category GUID.
    list.payload.assign(guid, guid + sizeof category);
    std::vector<uint8_t> reply;
    const IoStatus status = client->Exchange(std::move(list), &reply);
    if (!status.Succeeded()) {
        *error = "the card host at " + address.ToString() + " did not list device interfaces (" +
                 FormatStatus(status.status) + ")";
        return false;
    }
    *paths = DecodePathList(reply);
    return true;
}

ControlClient::~ControlClient() { Close(); }

void ControlClient::Close()
{
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        if (closed_) {
            return;
        }
        // Set first so that Register refuses every later call with kStatusCancelled.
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
        // The Close frame's send result is ignored; the connection is torn down either way.
        socket_.SendAll(bytes.data(), bytes.size());
    }
    // Interrupt unblocks the reader's pending read so join can return; the socket is closed only
    // after the reader is gone.
    socket_.Interrupt();
    if (reader_.joinable()) {
        reader_.join();
    }
    socket_.Close();
}

std::shared_ptr<PendingCall> ControlClient::Submit(Frame frame, void* output, uint32_t outputLength,
                                                   PendingCall::ReplyKind kind, std::function<void()> onComplete)
{
    std::vector<uint8_t> bytes;
    std::shared_ptr<PendingCall> call =
        Register(std::move(frame), output, outputLength, kind, std::move(onComplete), bytes);
    SendQueued(bytes);
    return call;
}

std::shared_ptr<PendingCall> ControlClient::Register(Frame frame, void* output, uint32_t outputLength,
                                                     PendingCall::ReplyKind kind, std::function<void()> onComplete,
                                                     std::vector<uint8_t>& bytes)
{
    std::shared_ptr<PendingCall> call(new PendingCall(output, outputLength, kind, std::move(onComplete)));
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        if (closed_ || disconnected_) {
            // Nobody reads replies any more: fail now rather than wait for ever.
            call->Complete({closed_ ? kStatusCancelled : kStatusConnectionDisconnected, 0}, nullptr);
            return call;
        }
        // The call is in calls_ before its frame is sent, so even an immediate reply finds it.
        frame.id = nextId_++;
        calls_[frame.id] = call;
    }
    // bytes gathers the frames of a whole batch in CallAll; a refused call returns above and adds
    // nothing, so nothing is sent for it.
    EncodeFrame(frame, bytes);
    return call;
}

void ControlClient::SendQueued(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        return;
    }
    bool sent;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        sent = socket_.SendAll(bytes.data(), bytes.size());
    }
    if (!sent) {
        // A failed send fails every pending call, not only the ones in bytes.
        FailAll(kStatusConnectionDisconnected);
    }
}

std::shared_ptr<PendingCall> ControlClient::Start(uint32_t code, const void* input,
                                                  uint32_t inputLength, void* output,
                                                  uint32_t outputLength,
                                                  std::function<void()> onComplete)
{
    std::vector<uint8_t> bytes;
    std::shared_ptr<PendingCall> call =
        Queue(code, input, inputLength, output, outputLength, std::move(onComplete), bytes);
    SendQueued(bytes);
    return call;
}

std::shared_ptr<PendingCall> ControlClient::Queue(uint32_t code, const void* input, uint32_t inputLength,
                                                  void* output, uint32_t outputLength,
                                                  std::function<void()> onComplete, std::vector<uint8_t>& bytes)
{
    Frame frame;
    if (!EncodeControlRequest(code, input, inputLength, output, outputLength, &frame)) {
        std::shared_ptr<PendingCall> refused(
            new PendingCall(nullptr, 0, PendingCall::ReplyKind::Buffered, std::move(onComplete)));
        // Encoding was refused: the call is completed with kStatusInvalidParameter before it is
        // returned, with no frame queued.
        refused->Complete({kStatusInvalidParameter, 0}, nullptr);
        return refused;
    }
    if (TravelsBuffered(code)) {
        // Ks codes keep the host's information in the status; other buffered codes get the byte
        // count copied.
        const auto kind = kswire::IsKsCode(code) ? PendingCall::ReplyKind::Ks : PendingCall::ReplyKind::Buffered;
        return Register(std::move(frame), output, outputLength, kind, std::move(onComplete), bytes);
    }
    // Method neither: the reply is the region, and it comes back into the caller's own.
    return Register(std::move(frame), const_cast<void*>(input), NeitherRegionBytes(code, inputLength),
                    PendingCall::ReplyKind::Region, std::move(onComplete), bytes);
}

IoStatus ControlClient::Call(uint32_t code, const void* input, uint32_t inputLength, void* output,
                             uint32_t outputLength)
{
    // Blocks until the reply, the timeout or the connection's end.
    return Await(Start(code, input, inputLength, output, outputLength));
}

void ControlClient::CallAll(std::vector<BatchCall>& calls)
{
    // One send for the whole batch: each send is a system call (under Wine, a trip
    // through its server too).
    std::vector<std::shared_ptr<PendingCall>> pending;
    pending.reserve(calls.size());
    std::vector<uint8_t> bytes;
    for (const BatchCall& call : calls) {
        // No per-call callbacks: each result is collected by Await below.
        pending.push_back(Queue(call.code, call.input, call.inputLength, call.output, call.outputLength, {}, bytes));
    }
    SendQueued(bytes);
    for (size_t i = 0; i < calls.size(); ++i) {
        // Waits in order, each with the full timeout, so a batch whose calls all time out can take
        // calls.size() times the timeout.
        calls[i].status = Await(pending[i]);
    }
}

IoStatus ControlClient::Await(const std::shared_ptr<PendingCall>& call)
{
    const uint32_t timeout = callTimeoutMs_;
    // A zero timeout waits without limit; Wait after a successful WaitFor returns at once.
    if (timeout == kNoCallTimeout || call->WaitFor(timeout)) {
        return call->Wait();
    }
    // Cancel asks the host to drop the call; the entry stays in calls_ until a reply or FailAll
    // removes it.
    Cancel(*call);
    // Claims the call, so that a reply coming later never reaches the caller's
    // output, which may be gone by then; a reply that won the race stands.
    call->Complete({kStatusIoTimeout, 0}, nullptr);
    return call->Wait();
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
    // Id 0 is treated as not found: the call is no longer in calls_ because it was already
    // answered or failed, so no Cancel frame goes out.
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

IoStatus ControlClient::Exchange(Frame frame, std::vector<uint8_t>* reply)
{
    // When no reply is wanted the buffer is empty and Complete copies nothing; otherwise it can
    // hold a full payload.
    std::vector<uint8_t> bytes(reply != nullptr ? kMaxPayloadBytes : 0);
    const IoStatus status = Await(Submit(std::move(frame), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                         PendingCall::ReplyKind::Buffered, {}));
    if (reply != nullptr) {
        // The reply never holds more than the buffer it was read into.
        bytes.resize(std::min<size_t>(status.information, bytes.size()));
        *reply = std::move(bytes);
    }
    return status;
}

IoStatus ControlClient::QueryBoard(uint32_t cardIndex, std::string* text)
{
    Frame query;
    query.kind = FrameKind::BoardQuery;
    query.arg = cardIndex;
    std::vector<uint8_t> reply;
    const IoStatus status = Exchange(std::move(query), &reply);
    // text receives whatever reply bytes came back, also when the status is a failure; a timeout
    // or lost connection leaves it empty.
    text->assign(reply.begin(), reply.end());
    return status;
}

IoStatus ControlClient::BoardAudio(uint32_t cardIndex, BoardAudioOp op, std::vector<uint8_t> payload,
                                   std::vector<uint8_t>* reply)
{
    Frame frame;
    frame.kind = FrameKind::BoardAudio;
    frame.code = static_cast<uint32_t>(op);
    frame.arg = cardIndex;
    frame.payload = std::move(payload);
    return Exchange(std::move(frame), reply);
}

IoStatus ControlClient::TakeOutput(uint32_t cardIndex, BoardAudioOp op, uint32_t maxFrames, CapturedBlock* block)
{
    std::vector<uint8_t> reply;
    // maxFrames goes as a 4-byte payload.
    IoStatus status = BoardAudio(cardIndex, op, EncodeUint(maxFrames, sizeof(uint32_t)), &reply);
    // A failed decode leaves *block as it was.
    if (status.Succeeded() && !DecodeCapturedBlock(reply, block)) {
        status.status = kStatusInvalidParameter;  // a reply that is not a block: a broken host
    }
    return status;
}

IoStatus ControlClient::TakeDacOutput(uint32_t cardIndex, uint32_t maxFrames, CapturedBlock* block)
{
    return TakeOutput(cardIndex, BoardAudioOp::TakeDacOutput, maxFrames, block);
}

IoStatus ControlClient::TakeSpdifOutput(uint32_t cardIndex, uint32_t maxFrames, CapturedBlock* block)
{
    return TakeOutput(cardIndex, BoardAudioOp::TakeSpdifOutput, maxFrames, block);
}

IoStatus ControlClient::SetCaptureLimit(uint32_t cardIndex, uint64_t frames)
{
    // The limit goes as an 8-byte payload, the rate below as 4 bytes.
    return BoardAudio(cardIndex, BoardAudioOp::SetCaptureLimit, EncodeUint(frames, sizeof frames));
}

IoStatus ControlClient::SetAdcInput(uint32_t cardIndex, const InputSignal& signal)
{
    return BoardAudio(cardIndex, BoardAudioOp::SetAdcInput, EncodeSignal(signal));
}

IoStatus ControlClient::SetSpdifInput(uint32_t cardIndex, const InputSignal& signal)
{
    return BoardAudio(cardIndex, BoardAudioOp::SetSpdifInput, EncodeSignal(signal));
}

IoStatus ControlClient::SetSpdifInputRate(uint32_t cardIndex, uint32_t hz)
{
    return BoardAudio(cardIndex, BoardAudioOp::SetSpdifInputRate, EncodeUint(hz, sizeof hz));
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
            // Erased under the lock before completing, so FailAll and a duplicate reply cannot
            // reach this call again.
            calls_.erase(it);
        }
        // Completed outside callsMutex_, since a completion callback may start another call and
        // Register takes that mutex; the reply's code becomes the status and its arg the
        // information.
        call->Complete({static_cast<int32_t>(frame.code), frame.arg}, &frame.payload);
        return true;
    });
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        // Set once ReadFrames returns; after Close this still runs, but closed_ already makes
        // Register report cancellation.
        disconnected_ = true;
    }
    FailAll(kStatusConnectionDisconnected);
}

void ControlClient::FailAll(int32_t status)
{
    std::map<uint32_t, std::shared_ptr<PendingCall>> calls;
    {
        std::lock_guard<std::mutex> lock(callsMutex_);
        // Swapped out so each call is completed outside the lock, for the same reason as in
        // ReadReplies; calls registered later go into the fresh map.
        calls.swap(calls_);
    }
    for (auto& [id, call] : calls) {
        call->Complete({status, 0}, nullptr);
    }
}

} // namespace transport
