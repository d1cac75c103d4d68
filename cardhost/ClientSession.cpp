/*
 * Serves one client socket. ReadFrames hands each frame to Handle, which dispatches it by kind to
 * a handler; the handler calls the device backend and answers with a Reply frame carrying the
 * request id, status and information. Control requests complete through the backend's callback,
 * possibly on another thread, so every reply goes through Reply. There sendMutex_ serializes
 * writes, and connected_ stops them once Run has ended. The single handle_, plus filter_ for a
 * pin, is set only by a successful open and is released by Run when reading stops.
 */
#include "cardhost/ClientSession.h"

#include "common/ControlProtocol.h"

#include <algorithm>
#include <cstring>

namespace cardhost {

namespace {

constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000D);
constexpr int32_t kStatusInvalidHandle = static_cast<int32_t>(0xC0000008);
constexpr int32_t kStatusInvalidDeviceRequest = static_cast<int32_t>(0xC0000010);
constexpr int32_t kStatusBufferOverflow = static_cast<int32_t>(0x80000005);

} // namespace

using transport::Frame;
using transport::FrameKind;

ClientSession::ClientSession(transport::Socket socket, DeviceBackend& backend)
    : socket_(std::move(socket)), backend_(backend)
{
}

void ClientSession::Run()
{
    // Returns when a handler answers false, the peer disconnects or Stop interrupts the socket.
    transport::ReadFrames(socket_, [this](Frame& frame) { return Handle(frame); });
    // Closing waits for the handle's outstanding requests, so their replies can still go out
    // before connected_ turns false.
    ReleaseHandle();
    std::lock_guard<std::mutex> lock(sendMutex_);
    // This happens under the send lock, so no completion is partway through a send when sending is
    // switched off; later Reply calls drop their frames.
    connected_ = false;
    socket_.Interrupt();
}

void ClientSession::Stop()
{
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_.Interrupt();
}

bool ClientSession::Handle(Frame& frame)
{
    switch (frame.kind) {
    case FrameKind::Open:
        OnOpen(frame);
        return true;
    case FrameKind::Control:
        return OnControl(frame);
    case FrameKind::Cancel:
        // A Cancel before any open is ignored rather than treated as a protocol error.
        if (handle_) {
            backend_.Cancel(*handle_);
        }
        return true;
    case FrameKind::BoardQuery:
        OnBoardQuery(frame);
        return true;
    case FrameKind::OpenPin:
        return OnOpenPin(frame);
    case FrameKind::ListInterfaces:
        return OnListInterfaces(frame);
    case FrameKind::BoardAudio:
        OnBoardAudio(frame);
        return true;
    case FrameKind::Close:
        // The client is done; ending the session also lets its reader see the end.
        return false;
    // A client sending Reply frames breaks the protocol, as does any kind not listed here.
    case FrameKind::Reply:
        break;
    }
    return false;
}

void ClientSession::OnOpen(const Frame& frame)
{
    // A session holds only one open: a second Open or OpenPin is answered with an
    // invalid-device-request status, and the session goes on.
    if (handle_) {
        Reply(frame.id, kStatusInvalidDeviceRequest, 0, nullptr, 0);
        return;
    }
    DeviceBackend::Handle handle = 0;
    const std::string path(frame.payload.begin(), frame.payload.end());
    const int32_t status = backend_.Open(path, &handle);
    if (status >= 0) {
        handle_ = handle;
    }
    Reply(frame.id, status, 0, nullptr, 0);
}

bool ClientSession::OnOpenPin(const Frame& frame)
{
    transport::PinOpenRequest request;
    if (!transport::DecodePinOpen(frame.payload, &request)) {
        return false;
    }
    if (handle_) {
        Reply(frame.id, kStatusInvalidDeviceRequest, 0, nullptr, 0);
        return true;
    }
    // The pin name travels as UTF-16 units, so an odd byte count such as 5 cannot be one.
    if (request.createBytes.size() % sizeof(char16_t) != 0) {
        Reply(frame.id, kStatusInvalidParameter, 0, nullptr, 0);
        return true;
    }
    DeviceBackend::Handle filter = 0;
    int32_t status = backend_.Open(request.filterPath, &filter);
    if (status < 0) {
        Reply(frame.id, status, 0, nullptr, 0);
        return true;
    }
    std::u16string name(request.createBytes.size() / sizeof(char16_t), u'\0');
    if (!name.empty()) {
        std::memcpy(name.data(), request.createBytes.data(), request.createBytes.size());
    }
    DeviceBackend::Handle pin = 0;
    status = backend_.OpenRelative(filter, name, &pin);
    // On failure the filter opened above is closed again, which leaves the session with nothing
    // open.
    if (status < 0) {
        backend_.Close(filter);
    } else {
        handle_ = pin;
        filter_ = filter;
    }
    Reply(frame.id, status, 0, nullptr, 0);
    return true;
}

bool ClientSession::OnListInterfaces(const Frame& frame)
{
    kswire::Guid category;
    if (frame.payload.size() != sizeof category) {
        return false;
    }
    std::memcpy(&category, frame.payload.data(), sizeof category);
    std::vector<std::string> paths;
    const int32_t status = backend_.ListInterfaces(category, &paths);
    std::vector<uint8_t> reply;
    if (status >= 0) {
        reply = transport::EncodePathList(paths);
    }
    // The list is too large for one frame. The status says overflow and information carries the
    // encoded size, so the client learns how much was needed; no payload is sent.
    if (reply.size() > transport::kMaxPayloadBytes) {
        Reply(frame.id, kStatusBufferOverflow, static_cast<uint32_t>(reply.size()), nullptr, 0);
        return true;
    }
    Reply(frame.id, status, static_cast<uint32_t>(reply.size()), reply.data(), reply.size());
    return true;
}

void ClientSession::OnBoardAudio(const Frame& frame)
{
    std::vector<uint8_t> reply;
    const int32_t status = backend_.BoardAudio(frame.arg, frame.code, frame.payload, &reply);
    // Longer replies are cut to one frame's payload, and a failed status sends no bytes.
    const size_t size = status >= 0 ? std::min<size_t>(reply.size(), transport::kMaxPayloadBytes) : 0;
    Reply(frame.id, status, static_cast<uint32_t>(size), reply.data(), size);
}

bool ClientSession::OnControl(Frame& frame)
{
    const uint32_t id = frame.id;
    IoRequest request;
    // The frame is moved into the decoded request, so its id is saved first.
    switch (transport::DecodeControlRequest(std::move(frame), &request)) {
    case transport::ControlDecode::Malformed:
        return false;
    case transport::ControlDecode::RegionRefused:
        Reply(id, kStatusInvalidParameter, 0, nullptr, 0);
        return true;
    case transport::ControlDecode::Ok:
        break;
    }
    // Decoding comes first, so a malformed frame ends the session even when nothing is open.
    if (!handle_) {
        Reply(id, kStatusInvalidHandle, 0, nullptr, 0);
        return true;
    }
    // The completion may run after the session is gone; the weak pointer drops such replies
    // instead of touching a destroyed session.
    std::weak_ptr<ClientSession> self = weak_from_this();
    backend_.Control(*handle_, std::move(request),
                     [self, id](const IoOutcome& outcome, const std::vector<uint8_t>& reply) {
                         if (auto session = self.lock()) {
                             session->Reply(id, outcome.status, outcome.information, reply.data(),
                                            reply.size());
                         }
                     });
    return true;
}

void ClientSession::OnBoardQuery(const Frame& frame)
{
    std::string text;
    const int32_t status = backend_.DescribeBoard(frame.arg, &text);
    const size_t size = std::min<size_t>(text.size(), transport::kMaxPayloadBytes);
    Reply(frame.id, status, static_cast<uint32_t>(size), reinterpret_cast<const uint8_t*>(text.data()),
          size);
}

void ClientSession::Reply(uint32_t id, int32_t status, uint32_t information, const uint8_t* bytes,
                          size_t size)
{
    Frame reply;
    reply.kind = FrameKind::Reply;
    reply.id = id;
    reply.code = static_cast<uint32_t>(status);
    reply.arg = information;
    if (bytes != nullptr) {
        reply.payload.assign(bytes, bytes + size);
    }
    // Encoding happens outside the lock and only the send is serialized, so frames from completion
    // threads and the session thread never interleave.
    std::vector<uint8_t> encoded;
    transport::EncodeFrame(reply, encoded);
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (connected_) {
        socket_.SendAll(encoded.data(), encoded.size());
    }
}

void ClientSession::ReleaseHandle()
{
    // A pin closes (and so stops) before the filter it was opened on.
    if (handle_) {
        backend_.Close(*handle_);
        handle_.reset();
    }
    if (filter_) {
        backend_.Close(*filter_);
        filter_.reset();
    }
}

} // namespace cardhost
