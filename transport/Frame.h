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
    OpenPin = 6,       // client: payload = PinOpenRequest (filter path, pin-create bytes)
    ListInterfaces = 7,  // client: payload = category GUID; reply = paths, each ending in NUL
    BoardAudio = 8,    // client: the board's outside world; code = BoardAudioOp, arg = card index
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

// Kernel-streaming requests (kswire::IsKsCode) are method neither on the platform,
// but over the socket they travel like buffered ones: the input goes, and up to the
// output length of reply bytes come back. Information is the driver's own value
// (bytes produced, bytes taken by a write, or with STATUS_BUFFER_OVERFLOW the size
// needed), so it is passed on as it is.
bool TravelsBuffered(uint32_t code);
// The driver also reads a kernel-streaming request's output buffer (a property SET
// takes its value from there), so its content travels behind the input: payload =
// input, then output length bytes. Only a stream read's output is never read.
bool KsSendsOutput(uint32_t code);

// A device-control call as a Control frame carries it (code = control code, arg =
// output length).
struct ControlRequest {
    uint32_t code = 0;
    uint32_t inputLength = 0;  // the call's own input length
    uint32_t outputLength = 0;
    // Buffered and kernel-streaming calls: the input bytes. Method neither: the
    // caller's region, which the driver may read and write through the pointer it
    // is given.
    std::vector<uint8_t> data;
    // Kernel-streaming calls (KsSendsOutput): what the caller's output buffer held,
    // outputLength bytes; empty otherwise.
    std::vector<uint8_t> output;
};
// Builds the Control frame of a call, with the arguments DeviceIoControl takes; the
// output is read only when the driver reads it. False when a method-neither call has
// no region the socket can carry: the caller refuses it without sending.
bool EncodeControlRequest(uint32_t code, const void* input, uint32_t inputLength, const void* output,
                          uint32_t outputLength, Frame* frame);
enum class ControlDecode {
    Ok,
    RegionRefused,  // a method-neither region that does not match its input length
    Malformed,      // lengths no well-behaved peer sends: the connection must close
};
// Takes the frame's payload into `request`.
ControlDecode DecodeControlRequest(Frame&& frame, ControlRequest* request);

// The payload of an OpenPin frame: the filter's user path, then what follows the
// filter's name when the pin is created (kswire::kPinCreateName in UTF-16LE, a
// PinConnect and the data format), which must be whole UTF-16 units.
struct PinOpenRequest {
    std::string filterPath;
    std::vector<uint8_t> createBytes;
};
std::vector<uint8_t> EncodePinOpen(const PinOpenRequest& request);
// False when the payload's lengths do not add up (a broken peer).
bool DecodePinOpen(const std::vector<uint8_t>& payload, PinOpenRequest* request);

// Interface paths as a ListInterfaces reply carries them.
std::vector<uint8_t> EncodePathList(const std::vector<std::string>& paths);
std::vector<std::string> DecodePathList(const std::vector<uint8_t>& payload);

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
