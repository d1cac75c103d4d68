/*
 * Runs a scripted card host on a background thread. The constructor listens on a free port and
 * starts Serve, which accepts a single client, decodes its frames, logs each to wake WaitForFrames
 * and sends whatever reply the handler returns. Requests the handler holds are answered later
 * through Answer. sendMutex_ keeps the accept, replies from either thread and DropClient from
 * touching client_ at once.
 */
#include "transport/tests/ScriptedHost.h"

#include <stdexcept>

namespace transport {

ScriptedHost::ScriptedHost(Handler handler) : handler_(std::move(handler))
{
    std::string error;
    CardAddress any;
    any.port = 0;  // any free port
    listener_ = Socket::Listen(any, &error);
    if (!listener_.IsValid()) {
        throw std::runtime_error(error);
    }
    // The thread starts last, so listener_ is already valid when Serve runs.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedHost::~ScriptedHost()
{
    // Both sockets are interrupted before the join, so Serve can leave Accept or Receive and the
    // join can finish.
    listener_.Interrupt();
    DropClient();
    if (thread_.joinable()) {
        thread_.join();
    }
}

CardAddress ScriptedHost::Address() const
{
    CardAddress address;
    address.port = listener_.LocalPort();
    return address;
}

void ScriptedHost::Serve()
{
    {
        Socket accepted = listener_.Accept();
        // The lock covers the assignment because Answer or DropClient may use client_ from the
        // test thread.
        std::lock_guard<std::mutex> lock(sendMutex_);
        client_ = std::move(accepted);
    }
    FrameReader reader;
    uint8_t chunk[4096];
    long got;
    while (client_.IsValid() && (got = client_.Receive(chunk, sizeof chunk)) > 0) {
        reader.Feed(chunk, static_cast<size_t>(got));
        Frame frame;
        while (reader.Next(frame) == FrameReader::Result::Frame) {
            const std::optional<HostReply> reply = handler_(frame);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                frames_.push_back(frame);
            }
            arrived_.notify_all();
            if (reply) {
                Send(frame.id, *reply);
            }
        }
    }
}

void ScriptedHost::Send(uint32_t id, const HostReply& reply)
{
    Frame frame;
    frame.kind = FrameKind::Reply;
    frame.id = id;
    frame.code = static_cast<uint32_t>(reply.status);
    frame.arg = reply.information;
    frame.payload = reply.payload;
    std::vector<uint8_t> bytes;
    EncodeFrame(frame, bytes);
    std::lock_guard<std::mutex> lock(sendMutex_);
    client_.SendAll(bytes.data(), bytes.size());
}

void ScriptedHost::Answer(uint32_t id, const HostReply& reply) { Send(id, reply); }

std::vector<Frame> ScriptedHost::WaitForFrames(size_t count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // count is a running total, and the copy returned includes frames seen by earlier waits.
    arrived_.wait(lock, [&] { return frames_.size() >= count; });
    return frames_;
}

void ScriptedHost::DropClient()
{
    std::lock_guard<std::mutex> lock(sendMutex_);
    client_.Interrupt();
}

} // namespace transport
