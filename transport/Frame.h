// The card host's wire format: length-prefixed frames on a loopback stream socket.
// One request frame per device call; the reply frame carries the request's id back,
// so several calls of one client may wait at the same time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace transport {

inline constexpr uint32_t kFrameMagic = 0x3556524B;  // "KRV5"
inline constexpr uint16_t kFrameVersion = 1;
// Largest payload either side accepts: an ASIO transfer region of the largest block
// (160 x 2688 bytes) fits with room to spare. A larger frame is a broken peer.
inline constexpr uint32_t kMaxPayloadBytes = 1u << 20;

enum class FrameKind : uint16_t {
    Open = 1,          // client: payload = device path (e.g. "\\.\KRV5Cntrl")
    Close = 2,         // client: handle closes; the host cancels its waiting calls
    Control = 3,       // client: code = control code, arg = output length, payload = input
    Cancel = 4,        // client: id = the call to cancel
    BoardQuery = 5,    // client: what the simulated board holds; arg = card index
    Reply = 0x80,      // host: code = NTSTATUS, arg = information, payload = reply bytes
};

struct FrameHeader {
    uint32_t magic;
    uint16_t version;
    uint16_t kind;
    uint32_t id;
    uint32_t code;
    uint32_t arg;
    uint32_t payloadBytes;
};
static_assert(sizeof(FrameHeader) == 24);

struct Frame {
    FrameKind kind{};
    uint32_t id = 0;
    uint32_t code = 0;
    uint32_t arg = 0;
    std::vector<uint8_t> payload;
};

// Method neither hands the driver the caller's own memory. Over the socket the
// caller's region travels instead, behind the call's 32-bit input length; its size
// follows from the request (0: no such region, the call is refused).
uint32_t NeitherRegionBytes(uint32_t code, uint32_t inputLength);

// Appends the frame's bytes to `out`.
void EncodeFrame(const Frame& frame, std::vector<uint8_t>& out);

// Accumulates bytes from a stream and hands out whole frames. A malformed header
// (wrong magic or version, unknown kind, oversized payload) puts it in a failed
// state for good: the connection must be closed.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Malformed };

    void Feed(const uint8_t* data, size_t size);
    Result Next(Frame& frame);
    const std::string& Error() const { return error_; }

private:
    bool CheckHeader(const FrameHeader& header);

    std::vector<uint8_t> buffer_;
    size_t consumed_ = 0;
    std::string error_;
};

class Socket;

// Reads frames from the socket and hands each to onFrame until the peer closes,
// a frame is malformed or onFrame returns false.
void ReadFrames(const Socket& socket, const std::function<bool(Frame&)>& onFrame);

} // namespace transport
