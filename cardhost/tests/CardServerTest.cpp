#include "cardhost/CardServer.h"
#include "transport/ControlClient.h"

#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace cardhost {
namespace {

constexpr char kDevice[] = "\\\\.\\KRV5Cntrl";
constexpr int32_t kCancelled = static_cast<int32_t>(0xC0000120);

// Opens only the control device; holds the wait-for-notification request until the
// handle is cancelled or closed; answers everything else with its input reversed.
class ScriptedBackend : public DeviceBackend {
public:
    int32_t Open(const std::string& path, Handle* handle) override
    {
        if (path != kDevice) {
            return static_cast<int32_t>(0xC0000034);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        *handle = nextHandle_++;
        return 0;
    }

    void Close(Handle handle) override
    {
        Cancel(handle);
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.insert(handle);
        changed_.notify_all();
    }

    void Control(Handle handle, IoRequest request, IoDone done) override
    {
        if (request.code == ICEAPI_ASIO_WAIT_NOTIFY) {
            std::lock_guard<std::mutex> lock(mutex_);
            held_.emplace(handle, std::move(done));
            changed_.notify_all();
            return;
        }
        std::vector<uint8_t> reply(request.data.rbegin(), request.data.rend());
        reply.resize(std::min<size_t>(reply.size(), request.outputLength));
        done({0, static_cast<uint32_t>(reply.size())}, reply);
    }

    void Cancel(Handle handle) override
    {
        std::vector<IoDone> cancelled;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto range = held_.equal_range(handle); range.first != range.second;) {
                cancelled.push_back(std::move(range.first->second));
                range.first = held_.erase(range.first);
            }
        }
        for (IoDone& done : cancelled) {
            done({kCancelled, 0}, {});
        }
    }

    int32_t DescribeBoard(uint32_t cardIndex, std::string* text) override
    {
        *text = "board " + std::to_string(cardIndex);
        return 0;
    }

    void WaitForHeld(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return held_.size() >= count; });
    }

    void WaitForClosed(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return closed_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Handle nextHandle_ = 1;
    std::multimap<Handle, IoDone> held_;
    std::set<Handle> closed_;
};

class CardServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        transport::CardAddress any;
        any.port = 0;
        std::string error;
        ASSERT_TRUE(server_.Start(any, &error)) << error;
    }

    std::unique_ptr<transport::ControlClient> Connect()
    {
        std::string error;
        auto client = transport::ControlClient::Open(server_.Address(), kDevice, &error);
        EXPECT_NE(client, nullptr) << error;
        return client;
    }

    transport::Socket RawConnection()
    {
        std::string error;
        transport::Socket socket = transport::Socket::Connect(server_.Address(), &error);
        EXPECT_TRUE(socket.IsValid()) << error;
        return socket;
    }

    static bool ServerClosed(const transport::Socket& socket)
    {
        uint8_t byte;
        return socket.Receive(&byte, 1) == 0;
    }

    ScriptedBackend backend_;
    CardServer server_{backend_};
};

TEST_F(CardServerTest, RequestsAndRepliesCrossTheSocket)
{
    auto client = Connect();
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[4] = {};
    const transport::IoStatus status = client->Call(ICEAPI_SAMPLE_RATE, in, 4, out, 4);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.information, 4u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[3], 1);

    std::string board;
    EXPECT_EQ(client->QueryBoard(1, &board).status, 0);
    EXPECT_EQ(board, "board 1");
}

TEST_F(CardServerTest, UnknownDeviceIsNotOpened)
{
    std::string error;
    EXPECT_EQ(transport::ControlClient::Open(server_.Address(), "\\\\.\\Nothing", &error), nullptr);
    EXPECT_NE(error.find("C0000034"), std::string::npos) << error;
}

TEST_F(CardServerTest, BadFramesEndOnlyTheirOwnConnection)
{
    auto good = Connect();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    transport::Frame hugeOutput;
    hugeOutput.kind = transport::FrameKind::Control;
    hugeOutput.code = ICEAPI_SAMPLE_RATE;
    hugeOutput.arg = transport::kMaxPayloadBytes + 1;
    transport::Frame reply;
    reply.kind = transport::FrameKind::Reply;
    Case cases[] = {{"garbage", std::vector<uint8_t>(64, 0x5A)}, {"output too large", {}},
                    {"a reply from a client", {}}};
    transport::EncodeFrame(hugeOutput, cases[1].bytes);
    transport::EncodeFrame(reply, cases[2].bytes);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transport::Socket bad = RawConnection();
        ASSERT_TRUE(bad.SendAll(c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(ServerClosed(bad));
    }
    uint8_t out[4];
    EXPECT_EQ(good->Call(ICEAPI_SAMPLE_RATE, out, 4, out, 4).status, 0);
}

TEST_F(CardServerTest, ALeavingClientHasItsWaitingRequestsCancelledAndItsHandleClosed)
{
    auto staying = Connect();
    {
        transport::Socket leaving = RawConnection();
        std::vector<uint8_t> bytes;
        transport::Frame open;
        open.kind = transport::FrameKind::Open;
        open.id = 1;
        open.payload.assign(kDevice, kDevice + sizeof kDevice - 1);
        transport::EncodeFrame(open, bytes);
        transport::Frame wait;
        wait.kind = transport::FrameKind::Control;
        wait.id = 2;
        wait.code = ICEAPI_ASIO_WAIT_NOTIFY;
        transport::EncodeFrame(wait, bytes);
        // A truncated third frame: the process died halfway through a write.
        bytes.resize(bytes.size() + 10, 0);
        std::memcpy(bytes.data() + bytes.size() - 10, &transport::kFrameMagic, 4);
        ASSERT_TRUE(leaving.SendAll(bytes.data(), bytes.size()));
        backend_.WaitForHeld(1);
    }
    backend_.WaitForClosed(1);
    uint8_t out[4];
    EXPECT_EQ(staying->Call(ICEAPI_SAMPLE_RATE, out, 4, out, 4).status, 0);
}

TEST_F(CardServerTest, ClosingAHandleCancelsItsWaitingRequest)
{
    auto client = Connect();
    auto waiting = client->Start(ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0);
    backend_.WaitForHeld(1);
    client->Close();
    EXPECT_EQ(waiting->Wait().status, kCancelled);
    backend_.WaitForClosed(1);
}

TEST_F(CardServerTest, CancelReachesTheDriver)
{
    auto client = Connect();
    auto waiting = client->Start(ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0);
    backend_.WaitForHeld(1);
    client->Cancel(*waiting);
    EXPECT_EQ(waiting->Wait().status, kCancelled);
}

TEST_F(CardServerTest, RequestsBeforeOpenAreRefused)
{
    transport::Socket raw = RawConnection();
    std::vector<uint8_t> bytes;
    transport::Frame control;
    control.kind = transport::FrameKind::Control;
    control.id = 9;
    control.code = ICEAPI_SAMPLE_RATE;
    transport::EncodeFrame(control, bytes);
    ASSERT_TRUE(raw.SendAll(bytes.data(), bytes.size()));
    transport::FrameReader reader;
    transport::Frame reply;
    uint8_t chunk[256];
    while (reader.Next(reply) != transport::FrameReader::Result::Frame) {
        const long got = raw.Receive(chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        reader.Feed(chunk, static_cast<size_t>(got));
    }
    EXPECT_EQ(reply.id, 9u);
    EXPECT_EQ(reply.code, 0xC0000008u);
}

} // namespace
} // namespace cardhost
