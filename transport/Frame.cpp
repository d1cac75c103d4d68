/*
 * Turns device calls and other requests into frames and back, and cuts frames out of a byte
 * stream. On the sending side, EncodeControlRequest, EncodePinOpen or EncodePathList fill a
 * frame's payload, and EncodeFrame appends the header and payload to a send buffer. On the
 * receiving side, ReadFrames feeds socket chunks into a FrameReader, which checks each header and
 * hands out whole frames; DecodeControlRequest then splits a Control payload back into the call's
 * input, output and region. A FrameReader keeps the unread bytes with an offset of what it has
 * handed out, and its first header error stops it for good.
 */
#include "transport/Frame.h"

#include "transport/Socket.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "common/KsProtocol.h"

#include <cstring>

namespace transport {

namespace {

// Casting any 16-bit value to the enum lets each value not listed in the switch fall through to
// false, so CheckHeader rejects frames of unknown kind.
bool IsKnownKind(uint16_t kind)
{
    switch (static_cast<FrameKind>(kind)) {
    case FrameKind::Open:
    case FrameKind::Close:
    case FrameKind::Control:
    case FrameKind::Cancel:
    case FrameKind::BoardQuery:
    case FrameKind::OpenPin:
    case FrameKind::ListInterfaces:
    case FrameKind::BoardAudio:
    case FrameKind::Reply:
        return true;
    }
    return false;
}

} // namespace

// Only ICEAPI_ASIO_TRANSFER has a region: the input length must be a positive multiple of 16 whose
// quotient is at most the latency list's last entry. For example, 20 gives 0 and the call is
// refused, and 32 gives AsioRegionBytes(2) when 2 is within that bound. Every other code gives 0.
uint32_t NeitherRegionBytes(uint32_t code, uint32_t inputLength)
{
    if (code == ICEAPI_ASIO_TRANSFER && inputLength > 0 && inputLength % 16 == 0 &&
        inputLength / 16 <= krv5::kAsioLatencyList[krv5::kAsioLatencyCount - 1]) {
        return krv5::AsioRegionBytes(inputLength / 16);
    }
    return 0;
}

bool TravelsBuffered(uint32_t code)
{
    // Kernel-streaming codes count as buffered even though the platform treats them as method
    // neither.
    return kswire::IsKsCode(code) || krv5::ControlCodeMethod(code) != krv5::kMethodNeither;
}

bool KsSendsOutput(uint32_t code)
{
    return kswire::IsKsCode(code) && code != kswire::IOCTL_KS_READ_STREAM;
}

// The output length always travels in arg, so the host knows how much reply room the caller has,
// even when no output bytes are sent.
bool EncodeControlRequest(uint32_t code, const void* input, uint32_t inputLength, const void* output,
                          uint32_t outputLength, Frame* frame)
{
    frame->kind = FrameKind::Control;
    frame->code = code;
    frame->arg = outputLength;
    frame->payload.clear();
    const auto* inputBytes = static_cast<const uint8_t*>(input);
    // Payload for method neither is the input length's four raw bytes, then the region. The region
    // is read through the input pointer for regionBytes bytes, not inputLength, so the pointer
    // must cover the whole region.
    if (!TravelsBuffered(code)) {
        // The region travels behind the call's input length, so that the driver sees
        // the real call.
        const uint32_t regionBytes = NeitherRegionBytes(code, inputLength);
        if (regionBytes == 0 || inputBytes == nullptr) {
            return false;
        }
        const auto* lengthBytes = reinterpret_cast<const uint8_t*>(&inputLength);
        frame->payload.reserve(sizeof inputLength + regionBytes);
        frame->payload.assign(lengthBytes, lengthBytes + sizeof inputLength);
        frame->payload.insert(frame->payload.end(), inputBytes, inputBytes + regionBytes);
        return true;
    }
    // A null input sends nothing, so the decoder sees an input length of 0 whatever inputLength
    // said.
    if (inputBytes != nullptr) {
        frame->payload.assign(inputBytes, inputBytes + inputLength);
    }
    // Example: a 24-byte input with an 8-byte output gives a 32-byte payload, and the decoder cuts
    // the last 8 bytes (arg) back off as the output.
    if (KsSendsOutput(code)) {
        // A missing output buffer travels as zeros: the driver still sees its length.
        const size_t at = frame->payload.size();
        frame->payload.resize(at + outputLength);
        if (output != nullptr && outputLength > 0) {
            std::memcpy(frame->payload.data() + at, output, outputLength);
        }
    }
    return true;
}

ControlDecode DecodeControlRequest(Frame&& frame, ControlRequest* request)
{
    // This is checked before anything else, so a request whose reply could never fit in a frame
    // closes the connection.
    if (frame.arg > kMaxPayloadBytes) {
        return ControlDecode::Malformed;  // an output no reply frame could carry
    }
    request->code = frame.code;
    request->outputLength = frame.arg;
    request->output.clear();
    std::vector<uint8_t>& payload = frame.payload;
    if (!TravelsBuffered(frame.code)) {
        // A payload too short to hold the length is Malformed and closes the connection. A region
        // of the wrong size is only RegionRefused, which refuses that one call.
        if (payload.size() < sizeof(uint32_t)) {
            return ControlDecode::Malformed;
        }
        std::memcpy(&request->inputLength, payload.data(), sizeof(uint32_t));
        // The driver reaches anywhere in the region; it must all be there.
        const uint32_t regionBytes = NeitherRegionBytes(frame.code, request->inputLength);
        // The subtraction cannot wrap, because at least four bytes were checked above.
        if (regionBytes == 0 || payload.size() - sizeof(uint32_t) != regionBytes) {
            return ControlDecode::RegionRefused;
        }
        request->data.assign(payload.begin() + sizeof(uint32_t), payload.end());
        return ControlDecode::Ok;
    }
    if (KsSendsOutput(frame.code)) {
        if (payload.size() < frame.arg) {
            return ControlDecode::Malformed;
        }
        // The last arg bytes are the caller's output buffer. What is left in front of them is the
        // input, so inputLength below excludes them.
        const auto split = payload.end() - static_cast<std::ptrdiff_t>(frame.arg);
        request->output.assign(split, payload.end());
        payload.erase(split, payload.end());
    }
    request->inputLength = static_cast<uint32_t>(payload.size());
    request->data = std::move(payload);
    return ControlDecode::Ok;
}

// Layout: a four-byte path length in host byte order, then the path without a terminator, then the
// create bytes.
std::vector<uint8_t> EncodePinOpen(const PinOpenRequest& request)
{
    const uint32_t pathBytes = static_cast<uint32_t>(request.filterPath.size());
    std::vector<uint8_t> payload(sizeof pathBytes);
    std::memcpy(payload.data(), &pathBytes, sizeof pathBytes);
    payload.insert(payload.end(), request.filterPath.begin(), request.filterPath.end());
    payload.insert(payload.end(), request.createBytes.begin(), request.createBytes.end());
    return payload;
}

bool DecodePinOpen(const std::vector<uint8_t>& payload, PinOpenRequest* request)
{
    uint32_t pathBytes = 0;
    if (payload.size() < sizeof pathBytes) {
        return false;
    }
    std::memcpy(&pathBytes, payload.data(), sizeof pathBytes);
    // Compared against the bytes that remain rather than by adding to pathBytes. Anything after
    // the path, possibly nothing, becomes createBytes.
    if (pathBytes > payload.size() - sizeof pathBytes) {
        return false;
    }
    const auto path = payload.begin() + sizeof pathBytes;
    request->filterPath.assign(path, path + pathBytes);
    request->createBytes.assign(path + pathBytes, payload.end());
    return true;
}

// Example: {"a", "bc"} becomes the five bytes a, NUL, b, c, NUL.
std::vector<uint8_t> EncodePathList(const std::vector<std::string>& paths)
{
    std::vector<uint8_t> payload;
    for (const std::string& path : paths) {
        payload.insert(payload.end(), path.begin(), path.end());
        payload.push_back(0);
    }
    return payload;
}

// Each NUL closes one path, so two NULs in a row give an empty path and an empty payload gives no
// paths.
std::vector<std::string> DecodePathList(const std::vector<uint8_t>& payload)
{
    std::vector<std::string> paths;
    std::string current;
    for (const uint8_t byte : payload) {
        if (byte == 0) {
            paths.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(byte));
        }
    }
    return paths;  // an unterminated tail is a cut reply: not a path
}

void EncodeFrame(const Frame& frame, std::vector<uint8_t>& out)
{
    // The header is copied as raw struct bytes in host byte order. Its payload length is taken
    // from the payload itself, so the two cannot disagree.
    const FrameHeader header = {kFrameMagic,
                                kFrameVersion,
                                static_cast<uint16_t>(frame.kind),
                                frame.id,
                                frame.code,
                                frame.arg,
                                static_cast<uint32_t>(frame.payload.size())};
    const size_t at = out.size();
    out.resize(at + sizeof header + frame.payload.size());
    std::memcpy(out.data() + at, &header, sizeof header);
    if (!frame.payload.empty()) {
        std::memcpy(out.data() + at + sizeof header, frame.payload.data(), frame.payload.size());
    }
}

void FrameReader::Feed(const uint8_t* data, size_t size)
{
    // Once a header has failed, further bytes are dropped, because the stream position can no
    // longer be trusted.
    if (!error_.empty()) {
        return;
    }
    // Drop what was handed out before growing, so the buffer stays the size of one frame.
    if (consumed_ > 0) {
        // Compacting happens here rather than in Next, so several frames can be taken from one
        // chunk without moving memory each time.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

bool FrameReader::CheckHeader(const FrameHeader& header)
{
    if (header.magic != kFrameMagic) {
        error_ = "bad frame magic";
    } else if (header.version != kFrameVersion) {
        error_ = "unsupported frame version " + std::to_string(header.version);
    } else if (!IsKnownKind(header.kind)) {
        error_ = "unknown frame kind " + std::to_string(header.kind);
    } else if (header.payloadBytes > kMaxPayloadBytes) {
        error_ = "oversized frame (" + std::to_string(header.payloadBytes) + " bytes)";
    }
    return error_.empty();
}

// The header is checked as soon as its 24 bytes are in, so a garbage or oversized header fails at
// once instead of waiting for a payload that may never come.
FrameReader::Result FrameReader::Next(Frame& frame)
{
    if (!error_.empty()) {
        return Result::Malformed;
    }
    const size_t available = buffer_.size() - consumed_;
    if (available < sizeof(FrameHeader)) {
        return Result::NeedMore;
    }
    FrameHeader header;
    std::memcpy(&header, buffer_.data() + consumed_, sizeof header);
    if (!CheckHeader(header)) {
        return Result::Malformed;
    }
    // Example: payloadBytes 100 with 110 bytes available needs 124, so the result is NeedMore.
    // consumed_ is left alone, and the same header is parsed again after the next Feed.
    if (available < sizeof header + header.payloadBytes) {
        return Result::NeedMore;
    }
    const uint8_t* payload = buffer_.data() + consumed_ + sizeof header;
    frame.kind = static_cast<FrameKind>(header.kind);
    frame.id = header.id;
    frame.code = header.code;
    frame.arg = header.arg;
    frame.payload.assign(payload, payload + header.payloadBytes);
    consumed_ += sizeof header + header.payloadBytes;
    return Result::Frame;
}

// Reads 64 KiB at a time. It stops when Receive returns 0 or less (peer closed, error, or
// Interrupt), when a header is malformed, or when onFrame returns false. The frame is reused, and
// onFrame gets it by non-const reference, so it may move the payload out.
void ReadFrames(const Socket& socket, const std::function<bool(Frame&)>& onFrame)
{
    FrameReader reader;
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
        const long got = socket.Receive(chunk.data(), chunk.size());
        if (got <= 0) {
            return;
        }
        reader.Feed(chunk.data(), static_cast<size_t>(got));
        Frame frame;
        FrameReader::Result result;
        while ((result = reader.Next(frame)) == FrameReader::Result::Frame) {
            if (!onFrame(frame)) {
                return;
            }
        }
        if (result == FrameReader::Result::Malformed) {
            return;
        }
    }
}

} // namespace transport
