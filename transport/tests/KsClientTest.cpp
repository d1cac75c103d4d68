// The client side of kernel-streaming requests, pin opening, interface listing and
// the board's outside world, against a scripted host.
#include "transport/ControlClient.h"
#include "transport/tests/ScriptedHost.h"

#include "common/KsProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace transport {
namespace {

// The script returns this failure status for the refused pin, and the error text must quote it in
// hex.
constexpr int32_t kNoMatch = static_cast<int32_t>(0xC0000272);
// The size-needed case returns this status with an information value of 104, to show information
// is kept alongside a non-success status.
constexpr int32_t kBufferOverflow = static_cast<int32_t>(0x80000005);
// This is the pin id the script refuses.
constexpr uint32_t kRefusedPin = 7;
constexpr char kFilter[] = "\\\\.\\card#0\\Wave";

// Each test sets the reply a control request gets.
HostReply g_controlReply;

std::optional<HostReply> KsScript(const Frame& frame)
{
    switch (frame.kind) {
    case FrameKind::Open:
        return HostReply{};
    case FrameKind::OpenPin: {
        PinOpenRequest request;
        DecodePinOpen(frame.payload, &request);
        kswire::PinConnect connect;
        // The PinConnect record sits in the create bytes right after the create name, whose
        // terminator takes the 2 bytes left out here.
        std::memcpy(&connect, request.createBytes.data() + sizeof kswire::kPinCreateName - 2, sizeof connect);
        return HostReply{connect.pinId == kRefusedPin ? kNoMatch : 0, 0, {}};
    }
    case FrameKind::ListInterfaces:
        return HostReply{0, 0, EncodePathList({"\\\\.\\card#0\\Wave", "\\\\.\\card#0\\Topology"})};
    case FrameKind::BoardAudio: {
        CapturedBlock block;
        block.channels = 2;
        // The block echoes the frame's code and arg as its first two samples, so a test can see
        // which operation and card number were sent.
        block.samples = {frame.code, frame.arg, 3, 4};
        return HostReply{0, 0, EncodeCapturedBlock(block)};
    }
    case FrameKind::Control:
        // Control requests get whatever g_controlReply holds at that moment, and each case sets it
        // before its call.
        return g_controlReply;
    default:
        return std::nullopt;
    }
}

class KsClientTest : public testing::Test {
protected:
    std::unique_ptr<ControlClient> OpenPin(uint32_t pinId, int32_t* status, std::string* error)
    {
        kswire::PinConnect connect{};
        connect.pinId = pinId;
        // Only the pin id is set. The 82-byte format has 82 as its first byte and zeros after it,
        // so its position in the create bytes can be checked.
        const uint8_t format[82] = {82};
        return ControlClient::OpenPin(host_.Address(), kFilter, connect, format, sizeof format, error, status);
    }

    ScriptedHost host_{KsScript};
};

TEST_F(KsClientTest, KsRequestsTravelBufferedAndKeepTheDriversInformation)
{
    const struct {
        const char* what;
        uint32_t code;
        uint32_t inputLength;
        uint32_t outputLength;
        HostReply reply;
        uint32_t information;
        std::vector<uint8_t> output;
    } cases[] = {
        {"size needed", kswire::IOCTL_KS_PROPERTY, 24, 0, {kBufferOverflow, 104, {}}, 104, {}},
        {"bytes taken by a write", kswire::IOCTL_KS_WRITE_STREAM, 64, 0, {0, 64, {}}, 64, {}},
        {"bytes read", kswire::IOCTL_KS_READ_STREAM, 0, 4, {0, 4, {9, 8, 7, 6}}, 4, {9, 8, 7, 6}},
        {"never beyond the output", kswire::IOCTL_KS_PROPERTY, 24, 2, {0, 4, {1, 2, 3, 4}}, 4, {1, 2, 0xEE, 0xEE}},
    };
    std::string error;
    auto client = ControlClient::Open(host_.Address(), kFilter, &error);
    ASSERT_NE(client, nullptr) << error;
    // Open sends one frame, so the count starts at 1 and each case adds its Control frame.
    size_t frames = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_controlReply = c.reply;
        const std::vector<uint8_t> input(c.inputLength, 0x5A);
        // The output buffer is always 4 bytes of 0xEE, of which outputLength says how many the
        // client may use, so bytes past that must stay 0xEE.
        std::vector<uint8_t> output(4, 0xEE);
        const IoStatus status = client->Call(c.code, input.data(), c.inputLength, output.data(), c.outputLength);
        EXPECT_EQ(status.status, c.reply.status);
        // The information is the driver's value even past the output: in the last case 4 is
        // reported for a 2-byte output, while only 2 bytes are written.
        EXPECT_EQ(status.information, c.information);
        // The output is trimmed to the bytes each case specifies before comparing.
        output.resize(c.output.size());
        EXPECT_EQ(output, c.output);

        const Frame sent = host_.WaitForFrames(++frames).back();
        EXPECT_EQ(sent.kind, FrameKind::Control);
        EXPECT_EQ(sent.code, c.code);
        EXPECT_EQ(sent.arg, c.outputLength);
        // No region length in front; the output's content behind the input, but for a read.
        std::vector<uint8_t> payload = input;
        if (c.code != kswire::IOCTL_KS_READ_STREAM) {
            payload.insert(payload.end(), c.outputLength, 0xEE);
        }
        EXPECT_EQ(sent.payload, payload);
    }
}

TEST_F(KsClientTest, OpenPinSendsTheFilterPathAndThePinCreateBytes)
{
    int32_t status = -1;
    std::string error;
    auto pin = OpenPin(0, &status, &error);
    ASSERT_NE(pin, nullptr) << error;
    EXPECT_EQ(status, 0);

    PinOpenRequest request;
    ASSERT_TRUE(DecodePinOpen(host_.WaitForFrames(1)[0].payload, &request));
    EXPECT_EQ(request.filterPath, kFilter);
    const size_t nameBytes = sizeof kswire::kPinCreateName - 2;  // without the terminator
    // The create bytes are the name without its terminator, then the PinConnect record, then the
    // format.
    ASSERT_EQ(request.createBytes.size(), nameBytes + sizeof(kswire::PinConnect) + 82);
    EXPECT_EQ(std::memcmp(request.createBytes.data(), kswire::kPinCreateName, nameBytes), 0);
    // The format's first byte, 82, sits right after the connect record.
    EXPECT_EQ(request.createBytes[nameBytes + sizeof(kswire::PinConnect)], 82);
}

TEST_F(KsClientTest, ARefusedPinGivesTheDriversStatus)
{
    int32_t status = 0;
    std::string error;
    EXPECT_EQ(OpenPin(kRefusedPin, &status, &error), nullptr);
    EXPECT_EQ(status, kNoMatch);
    // The error names the pin and quotes the driver status in hex.
    EXPECT_NE(error.find("pin 7"), std::string::npos) << error;
    EXPECT_NE(error.find("0xC0000272"), std::string::npos) << error;
}

TEST_F(KsClientTest, ListsInterfacePaths)
{
    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(ControlClient::ListInterfaces(host_.Address(), kswire::KSCATEGORY_AUDIO, &paths, &error)) << error;
    EXPECT_EQ(paths, (std::vector<std::string>{"\\\\.\\card#0\\Wave", "\\\\.\\card#0\\Topology"}));
    const Frame sent = host_.WaitForFrames(1)[0];
    ASSERT_EQ(sent.payload.size(), sizeof(kswire::Guid));
    // The payload is just the raw bytes of the category GUID.
    EXPECT_EQ(std::memcmp(sent.payload.data(), &kswire::KSCATEGORY_AUDIO, sizeof(kswire::Guid)), 0);
}

TEST_F(KsClientTest, BoardAudioCallsNameTheOperationAndTheCard)
{
    std::string error;
    auto board = ControlClient::Connect(host_.Address(), &error);
    ASSERT_NE(board, nullptr) << error;
    CapturedBlock block;
    // The operation goes out as the frame code, 3 as the arg and 100 as a 4-byte payload; the
    // echoed samples confirm the code and arg.
    ASSERT_TRUE(board->TakeSpdifOutput(3, 100, &block).Succeeded());
    EXPECT_EQ(block.samples, (std::vector<uint32_t>{uint32_t(BoardAudioOp::TakeSpdifOutput), 3, 3, 4}));
    ASSERT_TRUE(board->SetSpdifInputRate(1, 44100).Succeeded());

    // Connect sends no frame of its own, so the two board-audio calls are the host's frames 0 and
    // 1.
    const auto frames = host_.WaitForFrames(2);
    EXPECT_EQ(frames[0].payload, EncodeUint(100, 4));
    EXPECT_EQ(frames[1].kind, FrameKind::BoardAudio);
    EXPECT_EQ(frames[1].code, uint32_t(BoardAudioOp::SetSpdifInputRate));
    EXPECT_EQ(frames[1].arg, 1u);
    EXPECT_EQ(frames[1].payload, EncodeUint(44100, 4));
}

} // namespace
} // namespace transport
