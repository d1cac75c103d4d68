/*
 * Tests the frame layer. EncodeFrame appends frames to a byte stream, and FrameReader rebuilds
 * them from bytes fed in any split. The reader reports NeedMore until a frame is whole, and
 * Malformed once a header is bad, keeping that state for good. It also tests the payloads built on
 * frames: the buffered, kernel-streaming and method-neither forms of Control requests, pin-open
 * requests and NUL-terminated path lists, including the decoders' refusal of lengths that do not
 * add up.
 */
#include "transport/Frame.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "common/KsProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace transport {
namespace {

// Every header field is set to a fixed value so a test can check each one survives encoding; code
// and arg are the same for every frame made here.
Frame MakeFrame(FrameKind kind, uint32_t id, std::vector<uint8_t> payload)
{
    Frame frame;
    frame.kind = kind;
    frame.id = id;
    frame.code = 0x81CD6034;
    frame.arg = 20;
    frame.payload = std::move(payload);
    return frame;
}

TEST(FrameReader, RebuildsFramesFedOneByteAtATime)
{
    std::vector<uint8_t> stream;
    // Two frames go back to back in one stream, the second with an empty payload.
    EncodeFrame(MakeFrame(FrameKind::Control, 7, {1, 2, 3}), stream);
    EncodeFrame(MakeFrame(FrameKind::Close, 8, {}), stream);

    FrameReader reader;
    std::vector<Frame> frames;
    for (const uint8_t byte : stream) {
        // Feeding one byte at a time makes the reader face every split point of header and
        // payload.
        reader.Feed(&byte, 1);
        Frame frame;
        // Next is drained after every byte, since any byte may complete a frame.
        while (reader.Next(frame) == FrameReader::Result::Frame) {
            frames.push_back(frame);
        }
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].kind, FrameKind::Control);
    EXPECT_EQ(frames[0].id, 7u);
    EXPECT_EQ(frames[0].code, 0x81CD6034u);
    EXPECT_EQ(frames[0].arg, 20u);
    EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(frames[1].kind, FrameKind::Close);
    EXPECT_TRUE(frames[1].payload.empty());
}

TEST(FrameReader, RejectsBrokenHeadersForGood)
{
    struct Case {
        const char* what;
        size_t offset;  // byte of the header to overwrite
        uint32_t value;
        size_t width;
    };
    // Each case overwrites one header field in place: magic at offset 0, version at 4, kind at 6
    // and payload length at 20, with the widths given.
    const Case cases[] = {
        {"magic", 0, 0x12345678, 4},
        {"version", 4, 2, 2},
        {"kind", 6, 0x55, 2},
        {"oversized payload", 20, kMaxPayloadBytes + 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes;
        EncodeFrame(MakeFrame(FrameKind::Control, 1, {9}), bytes);
        std::memcpy(bytes.data() + c.offset, &c.value, c.width);
        FrameReader reader;
        reader.Feed(bytes.data(), bytes.size());
        Frame frame;
        EXPECT_EQ(reader.Next(frame), FrameReader::Result::Malformed);
        EXPECT_FALSE(reader.Error().empty());

        // Good bytes afterwards do not revive the stream.
        std::vector<uint8_t> good;
        EncodeFrame(MakeFrame(FrameKind::Close, 2, {}), good);
        reader.Feed(good.data(), good.size());
        // The reader stays Malformed: a correct frame fed afterwards is still refused, so the
        // stream never resynchronises.
        EXPECT_EQ(reader.Next(frame), FrameReader::Result::Malformed);
    }
}

TEST(FrameReader, TakesAPayloadOfExactlyTheLargestSizeAndNoMore)
{
    const struct {
        uint32_t payloadBytes;
        FrameReader::Result result;
    } cases[] = {
        {kMaxPayloadBytes, FrameReader::Result::Frame},
        {kMaxPayloadBytes + 1, FrameReader::Result::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payloadBytes);
        std::vector<uint8_t> bytes;
        // EncodeFrame writes even the oversized payload, so the limit is enforced here by the
        // reader.
        EncodeFrame(MakeFrame(FrameKind::Control, 1, std::vector<uint8_t>(c.payloadBytes, 0x5A)), bytes);
        FrameReader reader;
        reader.Feed(bytes.data(), bytes.size());
        Frame frame;
        ASSERT_EQ(reader.Next(frame), c.result);
        if (c.result == FrameReader::Result::Frame) {
            EXPECT_EQ(frame.payload.size(), c.payloadBytes);
        }
    }
}

TEST(FrameReader, WaitsForATruncatedFrame)
{
    std::vector<uint8_t> bytes;
    EncodeFrame(MakeFrame(FrameKind::Control, 1, std::vector<uint8_t>(100, 0xAB)), bytes);
    FrameReader reader;
    // All but the last byte is fed, meaning the header and 99 payload bytes are in, so the reader
    // must wait rather than fail.
    reader.Feed(bytes.data(), bytes.size() - 1);
    Frame frame;
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::NeedMore);
    reader.Feed(bytes.data() + bytes.size() - 1, 1);
    // The one missing byte completes the 100-byte payload.
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::Frame);
    EXPECT_EQ(frame.payload.size(), 100u);
}

TEST(FrameReader, AcceptsEveryKindOfTheProtocol)
{
    // Each listed kind must pass the reader's kind check and come back unchanged.
    for (const FrameKind kind : {FrameKind::Open, FrameKind::Close, FrameKind::Control, FrameKind::Cancel,
                                 FrameKind::BoardQuery, FrameKind::OpenPin, FrameKind::ListInterfaces,
                                 FrameKind::BoardAudio, FrameKind::Reply}) {
        std::vector<uint8_t> bytes;
        EncodeFrame(MakeFrame(kind, 3, {1}), bytes);
        FrameReader reader;
        reader.Feed(bytes.data(), bytes.size());
        Frame frame;
        ASSERT_EQ(reader.Next(frame), FrameReader::Result::Frame) << static_cast<int>(kind);
        EXPECT_EQ(frame.kind, kind);
    }
}

TEST(FrameCodes, KernelStreamingAndBufferedCodesTravelBuffered)
{
    // The kernel-streaming property, event, write and read codes and the sample-rate code travel
    // buffered; the transfer code does not.
    const struct {
        uint32_t code;
        bool buffered;
    } cases[] = {
        {kswire::IOCTL_KS_PROPERTY, true},     {kswire::IOCTL_KS_ENABLE_EVENT, true},
        {kswire::IOCTL_KS_WRITE_STREAM, true}, {kswire::IOCTL_KS_READ_STREAM, true},
        {ICEAPI_SAMPLE_RATE, true},            {ICEAPI_ASIO_TRANSFER, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TravelsBuffered(c.code), c.buffered) << std::hex << c.code;
    }
}

// The three layouts of a Control frame: buffered input, kernel-streaming input with
// the output buffer's content behind it, and a method-neither region.
TEST(ControlRequestFrame, CarriesEachKindOfCallAcross)
{
    // A block size of 192 gives the transfer case below an input length of 16 * 192 and an output
    // length of 64 * 192.
    constexpr uint32_t kBlock = 192;
    std::vector<uint8_t> region(krv5::AsioRegionBytes(kBlock));
    for (size_t i = 0; i < region.size(); ++i) {
        // Byte i holds the low byte of i * 7, so a shifted or truncated region would not compare
        // equal.
        region[i] = static_cast<uint8_t>(i * 7);
    }
    const std::vector<uint8_t> record = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const std::vector<uint8_t> value = {0xAA, 0xBB, 0xCC, 0xDD};
    const std::vector<uint8_t> none;
    // Only the property set sends the caller's output content to the driver. The buffered and read
    // calls send input only, and the transfer sends the whole region as its data.
    const struct {
        const char* what;
        uint32_t code;
        const std::vector<uint8_t>& input;
        uint32_t inputLength;
        const std::vector<uint8_t>* output;  // what the caller's output held, if the driver reads it
        uint32_t outputLength;
        const std::vector<uint8_t>& data;   // what the driver's side receives as input
    } cases[] = {
        {"buffered record", ICEAPI_SAMPLE_RATE, record, 20, nullptr, 20, record},
        {"no input", ICEAPI_ASIO_GET_LATENCY, none, 0, nullptr, 4, none},
        {"property set", kswire::IOCTL_KS_PROPERTY, record, 20, &value, 4, record},
        {"stream read", kswire::IOCTL_KS_READ_STREAM, record, 20, nullptr, 64, record},
        {"transfer region", ICEAPI_ASIO_TRANSFER, region, 16 * kBlock, nullptr, 64 * kBlock, region},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // When the driver does not read the output, the output is filled with 0xEE, so any of
        // those bytes showing up in the decoded request would be caught.
        std::vector<uint8_t> output = c.output != nullptr ? *c.output : std::vector<uint8_t>(c.outputLength, 0xEE);
        Frame frame;
        // An empty input is passed as a null pointer with its length, as a caller without input
        // would pass it.
        ASSERT_TRUE(EncodeControlRequest(c.code, c.input.empty() ? nullptr : c.input.data(), c.inputLength,
                                         output.data(), c.outputLength, &frame));
        EXPECT_EQ(frame.kind, FrameKind::Control);
        ControlRequest decoded;
        ASSERT_EQ(DecodeControlRequest(std::move(frame), &decoded), ControlDecode::Ok);
        EXPECT_EQ(decoded.code, c.code);
        EXPECT_EQ(decoded.inputLength, c.inputLength);
        EXPECT_EQ(decoded.outputLength, c.outputLength);
        EXPECT_EQ(decoded.data, c.data);
        EXPECT_EQ(decoded.output, c.output != nullptr ? *c.output : none);
    }
}

TEST(ControlRequestFrame, ATransferWithoutARegionIsNotSent)
{
    std::vector<uint8_t> region(krv5::AsioRegionBytes(192));
    Frame frame;
    // A 15-byte input fits no block size, and a null region with a valid length has nothing to
    // send; both are refused before a frame is built.
    EXPECT_FALSE(EncodeControlRequest(ICEAPI_ASIO_TRANSFER, region.data(), 15, nullptr, 0, &frame));
    EXPECT_FALSE(EncodeControlRequest(ICEAPI_ASIO_TRANSFER, nullptr, 16 * 192, nullptr, 0, &frame));
}

TEST(ControlRequestFrame, DecodeRefusesLengthsThatDoNotAddUp)
{
    constexpr uint32_t kBlock = 192;
    const uint32_t transferLength = 16 * kBlock;
    // This payload is only the 4-byte region length, with no region behind it.
    std::vector<uint8_t> lengthOnly(sizeof transferLength);
    std::memcpy(lengthOnly.data(), &transferLength, sizeof transferLength);
    std::vector<uint8_t> shortRegion = lengthOnly;
    // This payload is the length prefix plus one byte less than a 192-frame region.
    shortRegion.resize(sizeof transferLength + krv5::AsioRegionBytes(kBlock) - 1);
    std::vector<uint8_t> oddLength(sizeof(uint32_t) + 160, 0);
    oddLength[0] = 15;  // no block size gives a 15-byte input

    // Malformed means the frame's own lengths do not add up. RegionRefused means the frame is well
    // formed but the transfer region it carries is missing, short, or sized for no block.
    const struct {
        const char* what;
        uint32_t code;
        uint32_t outputLength;
        std::vector<uint8_t> payload;
        ControlDecode result;
    } cases[] = {
        {"output beyond any reply", ICEAPI_SAMPLE_RATE, kMaxPayloadBytes + 1, {}, ControlDecode::Malformed},
        {"cut region length", ICEAPI_ASIO_TRANSFER, 0, {1, 2, 3}, ControlDecode::Malformed},
        {"property shorter than its output", kswire::IOCTL_KS_PROPERTY, 8, {1, 2, 3}, ControlDecode::Malformed},
        {"region missing", ICEAPI_ASIO_TRANSFER, 0, lengthOnly, ControlDecode::RegionRefused},
        {"region one byte short", ICEAPI_ASIO_TRANSFER, 0, shortRegion, ControlDecode::RegionRefused},
        {"input length of no block", ICEAPI_ASIO_TRANSFER, 0, oddLength, ControlDecode::RegionRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame;
        frame.kind = FrameKind::Control;
        frame.code = c.code;
        frame.arg = c.outputLength;
        frame.payload = c.payload;
        ControlRequest decoded;
        EXPECT_EQ(DecodeControlRequest(std::move(frame), &decoded), c.result);
    }
}

TEST(PinOpenPayload, CarriesPathAndBinaryCreateBytes)
{
    PinOpenRequest request;
    request.filterPath = "\\\\.\\link#1\\Wave";
    // The create bytes include NUL and high bytes, so a decoder that treated them as text would
    // cut or alter them.
    request.createBytes = {'{', 0, 0, 0, 0xFF, 0x80};
    PinOpenRequest decoded;
    ASSERT_TRUE(DecodePinOpen(EncodePinOpen(request), &decoded));
    EXPECT_EQ(decoded.filterPath, request.filterPath);
    EXPECT_EQ(decoded.createBytes, request.createBytes);
}

TEST(PinOpenPayload, RefusesLengthsThatDoNotAddUp)
{
    // As the {5,0,0,0} case lays it out, the path length is a 4-byte prefix, and 0xFFFFFFFF claims
    // far more than any of these payloads hold.
    const std::vector<std::vector<uint8_t>> cases = {
        {},                      // no path length
        {1, 0, 0},               // a cut path length
        {5, 0, 0, 0, 'a', 'b'},  // a path longer than the payload
        {0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& payload : cases) {
        PinOpenRequest decoded;
        EXPECT_FALSE(DecodePinOpen(payload, &decoded)) << payload.size();
    }
}

TEST(PathList, EachPathEndsInANul)
{
    const std::vector<std::string> paths = {"\\\\.\\a\\Wave", "\\\\.\\a\\Topology"};
    const std::vector<uint8_t> payload = EncodePathList(paths);
    // The last path's NUL is the payload's final byte.
    EXPECT_EQ(payload.back(), 0);
    EXPECT_EQ(DecodePathList(payload), paths);
    // An empty payload yields no paths.
    EXPECT_TRUE(DecodePathList({}).empty());
    // A cut reply's unterminated tail is no path.
    EXPECT_EQ(DecodePathList({'a', 0, 'b'}), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace transport
