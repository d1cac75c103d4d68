#include "transport/Frame.h"

#include "common/ControlProtocol.h"
#include "common/KsProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace transport {
namespace {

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
    EncodeFrame(MakeFrame(FrameKind::Control, 7, {1, 2, 3}), stream);
    EncodeFrame(MakeFrame(FrameKind::Close, 8, {}), stream);

    FrameReader reader;
    std::vector<Frame> frames;
    for (const uint8_t byte : stream) {
        reader.Feed(&byte, 1);
        Frame frame;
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
    reader.Feed(bytes.data(), bytes.size() - 1);
    Frame frame;
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::NeedMore);
    reader.Feed(bytes.data() + bytes.size() - 1, 1);
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::Frame);
    EXPECT_EQ(frame.payload.size(), 100u);
}

TEST(FrameReader, AcceptsEveryKindOfTheProtocol)
{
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

TEST(PinOpenPayload, CarriesPathAndBinaryCreateBytes)
{
    PinOpenRequest request;
    request.filterPath = "\\\\.\\link#1\\Wave";
    request.createBytes = {'{', 0, 0, 0, 0xFF, 0x80};
    PinOpenRequest decoded;
    ASSERT_TRUE(DecodePinOpen(EncodePinOpen(request), &decoded));
    EXPECT_EQ(decoded.filterPath, request.filterPath);
    EXPECT_EQ(decoded.createBytes, request.createBytes);
}

TEST(PinOpenPayload, RefusesLengthsThatDoNotAddUp)
{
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
    EXPECT_EQ(payload.back(), 0);
    EXPECT_EQ(DecodePathList(payload), paths);
    EXPECT_TRUE(DecodePathList({}).empty());
    // A cut reply's unterminated tail is no path.
    EXPECT_EQ(DecodePathList({'a', 0, 'b'}), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace transport
