/*
 * Drives ControlClient against a ScriptedHost that records every frame it receives and answers
 * according to a script. The tests cover opening, synchronous, asynchronous and batched calls,
 * cancelling, closing and timeouts, and check which frames each sends and how replies reach the
 * caller's buffers. In every TEST_F here the recorded frames start with the Open frame, so the
 * first call sits at index 1. The held wait-notify code leaves a call unanswered until the test
 * calls Answer or DropClient, or until the client gives up.
 */
#include "transport/ControlClient.h"
#include "transport/tests/ScriptedHost.h"

#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <thread>

namespace transport {
namespace {

constexpr char kDevice[] = "\\\\.\\KRV5Cntrl";
// The script gives no reply to this code, so a call with it stays pending until the test answers
// it.
constexpr uint32_t kHoldCode = ICEAPI_ASIO_WAIT_NOTIFY;

// Opens succeed; the wait-for-notification request is held; every other request is
// answered with a failure status and an 8-byte reply, longer than asked for when the
// caller's output is short.
std::optional<HostReply> DefaultScript(const Frame& frame)
{
    if (frame.kind == FrameKind::Open) {
        return HostReply{};
    }
    if (frame.kind == FrameKind::Control && frame.code == kHoldCode) {
        return std::nullopt;
    }
    // A method-neither frame carries a 4-byte input length in front of the region. The reply hands
    // back the region with every byte inverted, so a test can tell applied reply bytes from the
    // bytes it sent.
    if (frame.kind == FrameKind::Control && krv5::ControlCodeMethod(frame.code) == krv5::kMethodNeither) {
        HostReply reply;
        reply.payload.assign(frame.payload.begin() + 4, frame.payload.end());
        for (uint8_t& byte : reply.payload) {
            byte ^= 0xFF;
        }
        return reply;
    }
    if (frame.kind == FrameKind::Control) {
        // The status is a failure, yet the reply still reports and carries 8 bytes, so a test can
        // check that reply data is copied even when a call fails.
        return HostReply{static_cast<int32_t>(0xC0000001), 8, {1, 2, 3, 4, 5, 6, 7, 8}};
    }
    // Any other frame kind gets no reply.
    return std::nullopt;
}

class ControlClientTest : public testing::Test {
protected:
    std::unique_ptr<ControlClient> Open()
    {
        std::string error;
        auto client = ControlClient::Open(host_.Address(), kDevice, &error);
        EXPECT_NE(client, nullptr) << error;
        return client;
    }

    // Each test gets its own host, built before the client the test opens and destroyed after it.
    ScriptedHost host_{DefaultScript};
};

TEST_F(ControlClientTest, OpenSendsTheDevicePath)
{
    auto client = Open();
    // WaitForFrames(n) returns the first n frames the host recorded; index 0 here is the Open.
    const auto frames = host_.WaitForFrames(1);
    EXPECT_EQ(frames[0].kind, FrameKind::Open);
    EXPECT_EQ(std::string(frames[0].payload.begin(), frames[0].payload.end()), kDevice);
}

TEST_F(ControlClientTest, ReplyBytesArriveAlsoOnFailureButNeverBeyondTheOutput)
{
    auto client = Open();
    uint8_t in[20] = {0x11};
    uint8_t out[6] = {};
    // The input is 20 bytes with only the first set to 0x11, and the output holds 6, fewer than
    // the 8 reply bytes.
    const IoStatus status = client->Call(ICEAPI_SAMPLE_RATE, in, sizeof in, out, sizeof out);
    EXPECT_EQ(static_cast<uint32_t>(status.status), 0xC0000001u);
    // The information is cut to the 6 bytes of the output, not the 8 the host reported.
    EXPECT_EQ(status.information, 6u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    const auto frames = host_.WaitForFrames(2);
    EXPECT_EQ(frames[1].code, ICEAPI_SAMPLE_RATE);
    // The frame's arg carries the output length the caller offered.
    EXPECT_EQ(frames[1].arg, 6u);
    EXPECT_EQ(frames[1].payload.size(), 20u);
    EXPECT_EQ(frames[1].payload[0], 0x11);
}

TEST_F(ControlClientTest, AWaitingCallLeavesOtherCallsFreeAndCompletesWhenAnswered)
{
    auto client = Open();
    bool notified = false;
    // Start returns at once, and the callback runs when the held call completes.
    auto waiting = client->Start(kHoldCode, nullptr, 0, nullptr, 0, [&] { notified = true; });
    uint8_t out[20];
    // A synchronous call issued while the held one is pending still completes, so it does not
    // queue behind it.
    client->Call(ICEAPI_CLOCK_SOURCE, out, sizeof out, out, sizeof out);
    EXPECT_FALSE(waiting->IsDone());

    // Frames 0 to 2 are the Open, the held call and the clock-source call, and answering frame 1
    // releases the held one.
    const auto frames = host_.WaitForFrames(3);
    host_.Answer(frames[1].id, HostReply{});
    EXPECT_EQ(waiting->Wait().status, kStatusSuccess);
    EXPECT_TRUE(notified);
}

TEST_F(ControlClientTest, ABatchIsSentWholeBeforeItsFirstAnswerIsAwaitedAndEachCallGetsItsOwnReply)
{
    auto client = Open();
    // Were the batch sent call by call, the held first call would give up before the
    // host ever saw the other two.
    client->SetCallTimeout(10000);
    // The held buffer has room for 4 bytes but gets only the 2 the host sends.
    uint8_t held[4] = {};
    uint8_t first[3] = {};
    uint8_t second[8] = {};
    std::vector<ControlClient::BatchCall> calls = {
        {kHoldCode, nullptr, 0, held, sizeof held, {}},
        {ICEAPI_SAMPLE_RATE, nullptr, 0, first, sizeof first, {}},
        {ICEAPI_CLOCK_SOURCE, nullptr, 0, second, sizeof second, {}},
    };
    // CallAll blocks until all three calls are answered, so it runs on its own thread while the
    // test answers the held call.
    std::thread batch([&] { client->CallAll(calls); });
    // Four frames in means the whole batch reached the host before its first call was answered.
    const auto frames = host_.WaitForFrames(4);
    host_.Answer(frames[1].id, HostReply{0, 2, {9, 8}});
    batch.join();

    EXPECT_EQ(frames[2].code, ICEAPI_SAMPLE_RATE);
    EXPECT_EQ(frames[3].code, ICEAPI_CLOCK_SOURCE);
    EXPECT_EQ(calls[0].status.status, kStatusSuccess);
    EXPECT_EQ(std::vector<uint8_t>(held, held + 2), (std::vector<uint8_t>{9, 8}));
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(static_cast<uint32_t>(calls[i].status.status), 0xC0000001u) << i;
        // Each failing call reports its full output length, since the script's 8-byte reply is at
        // least as long as either output (3 and 8).
        EXPECT_EQ(calls[i].status.information, calls[i].outputLength) << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(first, first + 3), (std::vector<uint8_t>{1, 2, 3}));
    // The second buffer holds exactly 8 bytes, so its last byte is the reply's eighth.
    EXPECT_EQ(second[7], 8);
}

TEST_F(ControlClientTest, ClosingTheHandleCancelsWaitingCallsAndTellsTheHost)
{
    auto client = Open();
    auto waiting = client->Start(kHoldCode, nullptr, 0, nullptr, 0);
    host_.WaitForFrames(2);
    client->Close();
    // Close ends the pending call as cancelled, and the host then sees a Close frame.
    EXPECT_EQ(waiting->Wait().status, kStatusCancelled);
    EXPECT_EQ(host_.WaitForFrames(3)[2].kind, FrameKind::Close);
    // A closed handle refuses further calls without blocking.
    EXPECT_EQ(client->Call(ICEAPI_CLOCK_SOURCE, nullptr, 0, nullptr, 0).status, kStatusCancelled);
}

TEST_F(ControlClientTest, LosingTheHostFailsWaitingCalls)
{
    auto client = Open();
    auto waiting = client->Start(kHoldCode, nullptr, 0, nullptr, 0);
    host_.WaitForFrames(2);
    host_.DropClient();
    // Losing the connection ends a pending call with a disconnection status rather than as
    // cancelled.
    EXPECT_EQ(waiting->Wait().status, kStatusConnectionDisconnected);
}

TEST_F(ControlClientTest, CancelAsksTheHostAboutThatCall)
{
    auto client = Open();
    auto waiting = client->Start(kHoldCode, nullptr, 0, nullptr, 0);
    // Cancel only sends a Cancel frame naming the call's id; the call stays pending until the host
    // replies.
    client->Cancel(*waiting);
    const auto frames = host_.WaitForFrames(3);
    EXPECT_EQ(frames[2].kind, FrameKind::Cancel);
    EXPECT_EQ(frames[2].id, frames[1].id);
    EXPECT_FALSE(waiting->IsDone()) << "the host decides how the call ends";
    host_.Answer(frames[1].id, HostReply{kStatusCancelled, 0, {}});
    EXPECT_EQ(waiting->Wait().status, kStatusCancelled);
}

TEST_F(ControlClientTest, MethodNeitherShipsTheRegionAndAppliesWhatCameBack)
{
    auto client = Open();
    // The smallest block size gives the smallest region, and AsioRegionBytes(n) is its byte count.
    const uint32_t n = krv5::kAsioMinBlockSize;
    std::vector<uint8_t> region(krv5::AsioRegionBytes(n));
    // Each position gets a known value, so the inverted-byte check below would catch a misplaced
    // or missing byte.
    std::iota(region.begin(), region.end(), 0);
    const std::vector<uint8_t> original = region;

    // No output pointer is passed: for method-neither the reply is written back into the region
    // itself, as the check below shows.
    const IoStatus status = client->Call(ICEAPI_ASIO_TRANSFER, region.data(),
                                         krv5::AsioTransferInputLength(n), nullptr,
                                         krv5::AsioTransferOutputLength(n));
    EXPECT_EQ(status.status, kStatusSuccess);
    const auto frames = host_.WaitForFrames(2);
    uint32_t shippedLength;
    std::memcpy(&shippedLength, frames[1].payload.data(), 4);
    EXPECT_EQ(shippedLength, krv5::AsioTransferInputLength(n));
    // The length prefix is followed by the whole region, not just the input length's worth of it.
    EXPECT_EQ(frames[1].payload.size(), 4 + region.size());
    for (size_t i = 0; i < region.size(); ++i) {
        ASSERT_EQ(region[i], static_cast<uint8_t>(original[i] ^ 0xFF)) << i;
    }
}

TEST_F(ControlClientTest, MethodNeitherWithoutARegionIsRefusedLocally)
{
    auto client = Open();
    // A missing region, or a 10-byte input that fits no block size, is refused with an
    // invalid-parameter status.
    EXPECT_EQ(client->Call(ICEAPI_ASIO_TRANSFER, nullptr, 64, nullptr, 0).status,
              kStatusInvalidParameter);
    uint8_t odd[10];
    EXPECT_EQ(client->Call(ICEAPI_ASIO_TRANSFER, odd, 10, nullptr, 0).status, kStatusInvalidParameter);
}

// A host that never answers (stopped, or stuck in a driver) must not hold a
// synchronous caller for ever, and its late reply must not write into an output
// the caller has since given up.
TEST_F(ControlClientTest, ASynchronousCallGivesUpAfterTheTimeoutAndIgnoresALateReply)
{
    auto client = Open();
    // A 20 ms timeout lets the held call give up quickly within the test.
    client->SetCallTimeout(20);
    // The output starts as 9s so the test can see whether the late reply ever writes into it.
    uint8_t out[4] = {9, 9, 9, 9};
    const IoStatus status = client->Call(kHoldCode, nullptr, 0, out, sizeof out);
    EXPECT_EQ(status.status, kStatusIoTimeout);
    EXPECT_NE(FormatStatus(status.status).find("no answer within the timeout"), std::string::npos);

    const auto frames = host_.WaitForFrames(3);
    // Giving up also sends a Cancel frame for the abandoned call's id.
    EXPECT_EQ(frames[2].kind, FrameKind::Cancel);
    EXPECT_EQ(frames[2].id, frames[1].id);
    host_.Answer(frames[1].id, HostReply{kStatusSuccess, 4, {1, 2, 3, 4}});
    // Replies are read in order: once this one is in, the late one was dropped.
    client->SetCallTimeout(kNoCallTimeout);
    client->Call(ICEAPI_CLOCK_SOURCE, nullptr, 0, nullptr, 0);
    // The output is unchanged, so the late reply's four bytes never reached it.
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
}

TEST_F(ControlClientTest, ANewClientTakesTheProcesssTimeout)
{
    // Long enough for the open itself to be answered on a loaded machine.
    SetCallTimeoutForProcess(1000);
    auto client = Open();
    // The process-wide value is reset at once, but the client keeps the 1000 ms it took when it
    // was opened.
    SetCallTimeoutForProcess(kNoCallTimeout);
    ASSERT_NE(client, nullptr);
    // The held call therefore ends with a timeout instead of blocking.
    EXPECT_EQ(client->Call(kHoldCode, nullptr, 0, nullptr, 0).status, kStatusIoTimeout);
}

TEST(CallTimeout, ParsesSecondsIntoMilliseconds)
{
    struct Case {
        const char* text;
        int64_t expected;  // -1: refused
    };
    // The text is seconds, fractions allowed, from 0 up to 86400. A value such as 0.0001 gives 1
    // ms rather than 0. Negative, empty, suffixed, padded, nan and inf text is refused.
    const Case cases[] = {
        {"5", 5000}, {"0.25", 250}, {".5", 500}, {"0", 0}, {"0.0001", 1}, {"86400", 86400000},
        {"86401", -1}, {"-1", -1}, {"", -1}, {"5s", -1}, {" 5", -1}, {"nan", -1}, {"inf", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A refused parse is checked only by its return value; the seeded 12345 is not compared.
        uint32_t milliseconds = 12345;
        EXPECT_EQ(ParseCallTimeout(c.text, &milliseconds), c.expected >= 0);
        if (c.expected >= 0) {
            EXPECT_EQ(milliseconds, c.expected);
        }
    }
}

TEST(ControlClientConnect, NoHostNamesTheAddressItTried)
{
    CardAddress nowhere;
    {
        // A port that was just free: nothing listens there.
        std::string error;
        CardAddress any;
        // Port 0 lets the system pick a free port, which LocalPort then reads back.
        any.port = 0;
        Socket probe = Socket::Listen(any, &error);
        nowhere.port = probe.LocalPort();
    }
    std::string error;
    EXPECT_EQ(ControlClient::Open(nowhere, kDevice, &error), nullptr);
    // The connect error must name the address that was tried.
    EXPECT_NE(error.find(nowhere.ToString()), std::string::npos) << error;
}

} // namespace
} // namespace transport
