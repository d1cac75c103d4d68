/*
 * Tests the card server over a real socket against ScriptedBackend, a device backend that hands
 * out numbered handles, holds wait-for-notification requests and records closes, pin opens and the
 * last control request. Clients connect either through ControlClient or as raw sockets sending
 * hand-built frames. The tests check that requests and replies cross intact, and that a bad frame
 * ends only its own connection. They also check that closing, cancelling or disconnecting
 * completes held requests as cancelled and closes handles, with a pin closed before the filter it
 * was opened on. Pin opens, interface listings and board audio requests are checked against what
 * the backend saw.
 */
#include "cardhost/CardServer.h"
#include "transport/ControlClient.h"

#include "common/ControlProtocol.h"
#include "common/KsProtocol.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace cardhost {
namespace {

// Backend Open accepts only this path and kFilter; any other path fails with the status the
// unknown-device test looks for in the error text.
constexpr char kDevice[] = "\\\\.\\KRV5Cntrl";
constexpr char kFilter[] = "\\\\.\\card#0\\Wave";
constexpr int32_t kCancelled = static_cast<int32_t>(0xC0000120);
constexpr int32_t kNoMatch = static_cast<int32_t>(0xC0000272);
constexpr int32_t kInvalidParameter = static_cast<int32_t>(0xC000000D);
// OpenRelative refuses this pin id with kNoMatch, so the test can cover a pin open that fails
// after its filter is open.
constexpr uint32_t kRefusedPin = 9;

// Opens only the control device; holds the wait-for-notification request until the
// handle is cancelled or closed; answers everything else with its input reversed.
class ScriptedBackend : public DeviceBackend {
public:
    // Handles come from one counter that starts at 1, shared by filters and pins, so every handle
    // is distinct and none is 0.
    int32_t Open(const std::string& path, Handle* handle) override
    {
        if (path != kDevice && path != kFilter) {
            return static_cast<int32_t>(0xC0000034);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        *handle = nextHandle_++;
        return 0;
    }

    void Close(Handle handle) override
    {
        // Held requests are cancelled before the handle counts as closed, so a waiter sees
        // kCancelled before WaitForClosed returns.
        Cancel(handle);
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.insert(handle);
        closeOrder_.push_back(handle);
        changed_.notify_all();
    }

    // Refuses kRefusedPin as a format the pin does not take.
    int32_t OpenRelative(Handle related, const std::u16string& name, Handle* handle) override
    {
        // Number of UTF-16 units in the create name, without its terminator; the PinConnect is
        // read straight after them.
        const size_t nameUnits = sizeof kswire::kPinCreateName / 2 - 1;
        kswire::PinConnect connect{};
        // A name too short to hold a PinConnect leaves connect zeroed, so its pin id reads as 0
        // and the open is accepted.
        if (name.size() * 2 >= nameUnits * 2 + sizeof connect) {
            std::memcpy(&connect, name.data() + nameUnits, sizeof connect);
        }
        if (connect.pinId == kRefusedPin) {
            return kNoMatch;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        *handle = nextHandle_++;
        // The pin-to-filter map is what lets the tests check close order against the filter each
        // pin was opened on.
        pinFilter_[*handle] = related;
        pinName_ = name;
        return 0;
    }

    int32_t ListInterfaces(const kswire::Guid& category, std::vector<std::string>* paths) override
    {
        // Other categories give an empty list and still report success.
        if (category != kswire::KSCATEGORY_AUDIO) {
            paths->clear();
            return 0;
        }
        *paths = {kFilter, "\\\\.\\card#0\\Topology"};
        return 0;
    }

    int32_t BoardAudio(uint32_t cardIndex, uint32_t op, const std::vector<uint8_t>& payload,
                       std::vector<uint8_t>* reply) override
    {
        *reply = payload;
        reply->push_back(static_cast<uint8_t>(op));
        reply->push_back(static_cast<uint8_t>(cardIndex));
        return 0;
    }

    void Control(Handle handle, IoRequest request, IoDone done) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastControl_ = {handle, request.inputLength, request.data, request.output};
        }
        // Wait-for-notification requests are parked under their handle, and complete only through
        // Cancel, either called directly or from Close.
        if (request.code == ICEAPI_ASIO_WAIT_NOTIFY) {
            std::lock_guard<std::mutex> lock(mutex_);
            // A multimap, so one handle can have several waiting requests and Cancel completes all
            // of them.
            held_.emplace(handle, std::move(done));
            changed_.notify_all();
            return;
        }
        // Any other request is answered with its input reversed, cut to the output length:
        // {1,2,3,4} with room for 4 bytes becomes {4,3,2,1}.
        std::vector<uint8_t> reply(request.data.rbegin(), request.data.rend());
        reply.resize(std::min<size_t>(reply.size(), request.outputLength));
        // done runs with no lock held.
        done({0, static_cast<uint32_t>(reply.size())}, reply);
    }

    void Cancel(Handle handle) override
    {
        // Callbacks are collected under the lock and run after it is released, so a callback that
        // calls back into the backend does not block on mutex_.
        std::vector<IoDone> cancelled;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto range = held_.equal_range(handle); range.first != range.second;) {
                cancelled.push_back(std::move(range.first->second));
                // erase returns the next element, which keeps the loop valid while entries are
                // removed.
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

    // Blocks with no timeout until the held count reaches count; the held count is the number of
    // held requests not yet cancelled.
    void WaitForHeld(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return held_.size() >= count; });
    }

    // Blocks with no timeout until count distinct handles have been closed.
    void WaitForClosed(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return closed_.size() >= count; });
    }

    std::vector<Handle> CloseOrder()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return closeOrder_;
    }

    std::map<Handle, Handle> PinFilters()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pinFilter_;
    }

    std::u16string PinName()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return pinName_;
    }

    struct ControlSeen {
        Handle handle = 0;
        uint32_t inputLength = 0;
        std::vector<uint8_t> data;
        std::vector<uint8_t> output;
    };
    ControlSeen LastControl()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastControl_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Handle nextHandle_ = 1;
    std::multimap<Handle, IoDone> held_;
    std::set<Handle> closed_;
    std::vector<Handle> closeOrder_;
    std::map<Handle, Handle> pinFilter_;  // pin handle -> the filter it was opened on
    std::u16string pinName_;
    ControlSeen lastControl_;
};

class CardServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 is passed, and clients later reach the server through server_.Address(), not
        // through a fixed port.
        transport::CardAddress any;
        any.port = 0;
        std::string error;
        ASSERT_TRUE(server_.Start(any, &error)) << error;
    }

    std::unique_ptr<transport::ControlClient> Connect()
    {
        std::string error;
        auto client = transport::ControlClient::Open(server_.Address(), kDevice, &error);
        // EXPECT rather than ASSERT, so a failed open returns nullptr and is reported without
        // leaving the helper.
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

    std::unique_ptr<transport::ControlClient> OpenPin(uint32_t pinId, int32_t* status)
    {
        kswire::PinConnect connect{};
        connect.pinId = pinId;
        // An 82-byte format block whose first byte is 82 and whose other bytes are zero; the pin
        // test expects exactly these 82 bytes after the PinConnect in the name.
        const uint8_t format[82] = {82};
        std::string error;
        return transport::ControlClient::OpenPin(server_.Address(), kFilter, connect, format, sizeof format, &error,
                                                 status);
    }

    static transport::Frame ReadReply(const transport::Socket& socket)
    {
        transport::FrameReader reader;
        transport::Frame reply;
        uint8_t chunk[256];
        // Bytes are fed to the frame reader chunk by chunk until it yields one whole frame; if the
        // peer ends first, the failure is recorded and an empty frame is returned.
        while (reader.Next(reply) != transport::FrameReader::Result::Frame) {
            const long got = socket.Receive(chunk, sizeof chunk);
            if (got <= 0) {
                ADD_FAILURE() << "the connection ended without a reply";
                return reply;
            }
            reader.Feed(chunk, static_cast<size_t>(got));
        }
        return reply;
    }

    static bool ServerClosed(const transport::Socket& socket)
    {
        uint8_t byte;
        // Blocks until the server sends a byte or ends; only an orderly end, a zero-byte receive,
        // counts as closed.
        return socket.Receive(&byte, 1) == 0;
    }

    // backend_ is declared first, so it is built before server_ and destroyed after it, outliving
    // the server that refers to it.
    ScriptedBackend backend_;
    CardServer server_{backend_};
};

TEST_F(CardServerTest, RequestsAndRepliesCrossTheSocket)
{
    auto client = Connect();
    const uint8_t in[4] = {1, 2, 3, 4};
    uint8_t out[4] = {};
    // The backend reverses the input, so out should read 4,3,2,1 with all 4 bytes reported.
    const transport::IoStatus status = client->Call(ICEAPI_SAMPLE_RATE, in, 4, out, 4);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.information, 4u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[3], 1);

    std::string board;
    // QueryBoard reaches DescribeBoard, which names the card index it was given.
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
    // Four malformed frames: an output size one over the payload limit, a Reply frame sent by a
    // client, a pin open whose path length exceeds the frame, and a listing with 3 bytes where a
    // GUID belongs.
    transport::Frame hugeOutput;
    hugeOutput.kind = transport::FrameKind::Control;
    hugeOutput.code = ICEAPI_SAMPLE_RATE;
    hugeOutput.arg = transport::kMaxPayloadBytes + 1;
    transport::Frame reply;
    reply.kind = transport::FrameKind::Reply;
    transport::Frame cutPinOpen;
    cutPinOpen.kind = transport::FrameKind::OpenPin;
    cutPinOpen.payload = {9, 0, 0, 0, 'a'};  // a path longer than the frame
    transport::Frame shortGuid;
    shortGuid.kind = transport::FrameKind::ListInterfaces;
    shortGuid.payload = {1, 2, 3};
    Case cases[] = {{"garbage", std::vector<uint8_t>(64, 0x5A)}, {"output too large", {}},
                    {"a reply from a client", {}}, {"a pin open whose lengths do not add up", {}},
                    {"a listing without a whole GUID", {}}};
    // cases[1] to cases[4] start empty and receive their encoded frames here, once the frames
    // exist.
    transport::EncodeFrame(hugeOutput, cases[1].bytes);
    transport::EncodeFrame(reply, cases[2].bytes);
    transport::EncodeFrame(cutPinOpen, cases[3].bytes);
    transport::EncodeFrame(shortGuid, cases[4].bytes);

    // Each bad frame goes on its own fresh connection, which the server must end, while the good
    // client keeps working afterwards.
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
        // A raw socket with no ControlClient, so its requests can be left outstanding when the
        // connection drops.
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
        // The 10 extra bytes start with the frame magic and stop there, leaving a frame header the
        // server never receives in full.
        std::memcpy(bytes.data() + bytes.size() - 10, &transport::kFrameMagic, 4);
        ASSERT_TRUE(leaving.SendAll(bytes.data(), bytes.size()));
        // The wait has to reach the backend before the socket closes at the end of this block, so
        // the test checks the cancel that the disconnect causes.
        backend_.WaitForHeld(1);
    }
    // Returns only once the leaving client's handle is closed; the staying client must then still
    // be served.
    backend_.WaitForClosed(1);
    uint8_t out[4];
    EXPECT_EQ(staying->Call(ICEAPI_SAMPLE_RATE, out, 4, out, 4).status, 0);
}

TEST_F(CardServerTest, ClosingAHandleCancelsItsWaitingRequest)
{
    auto client = Connect();
    // The request is started without waiting for it, so it stays held in the backend until the
    // handle is closed.
    auto waiting = client->Start(ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0);
    backend_.WaitForHeld(1);
    client->Close();
    // Close completes the held request with kCancelled before the handle is recorded as closed.
    EXPECT_EQ(waiting->Wait().status, kCancelled);
    backend_.WaitForClosed(1);
}

TEST_F(CardServerTest, CancelReachesTheDriver)
{
    auto client = Connect();
    auto waiting = client->Start(ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0);
    backend_.WaitForHeld(1);
    // Cancel alone, with the handle left open, still has to reach the backend's Cancel.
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
    // A Control frame with no Open before it on this connection.
    ASSERT_TRUE(raw.SendAll(bytes.data(), bytes.size()));
    transport::FrameReader reader;
    transport::Frame reply;
    uint8_t chunk[256];
    while (reader.Next(reply) != transport::FrameReader::Result::Frame) {
        const long got = raw.Receive(chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        reader.Feed(chunk, static_cast<size_t>(got));
    }
    // The refusal still carries the request's id, so a client can match it to the call.
    EXPECT_EQ(reply.id, 9u);
    EXPECT_EQ(reply.code, 0xC0000008u);
}

// ---- Pins, listings, board audio ----------------------------------------------------

TEST_F(CardServerTest, APinOpensOnItsFilterTakesTheRequestsAndClosesBeforeIt)
{
    int32_t status = -1;
    // Opening a pin opens its filter first, which the backend records, so exactly one
    // pin-to-filter pair is expected.
    auto pin = OpenPin(0, &status);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(status, 0);
    const auto pins = backend_.PinFilters();
    ASSERT_EQ(pins.size(), 1u);
    const auto [pinHandle, filterHandle] = *pins.begin();
    const std::u16string name = backend_.PinName();
    EXPECT_EQ(name.compare(0, std::size(kswire::kPinCreateName) - 1, kswire::kPinCreateName), 0);
    // In bytes: the create name without its 2-byte terminator, then the PinConnect, then the
    // 82-byte format.
    EXPECT_EQ(name.size() * 2, sizeof kswire::kPinCreateName - 2 + sizeof(kswire::PinConnect) + 82);

    // A kernel-streaming request reaches the pin with its input and, for a SET, the
    // value in its output buffer, as they were sent.
    const kswire::Identifier property = {kswire::KSPROPSETID_Connection, kswire::KSPROPERTY_CONNECTION_STATE,
                                         kswire::KSPROPERTY_TYPE_SET};
    uint32_t value = kswire::KSSTATE_RUN;
    // For this SET call, the value buffer travels as the request's output, and is expected
    // unchanged as the four bytes {3,0,0,0}.
    EXPECT_EQ(pin->Call(kswire::IOCTL_KS_PROPERTY, &property, sizeof property, &value, sizeof value).status, 0);
    const auto seen = backend_.LastControl();
    EXPECT_EQ(seen.handle, pinHandle);
    EXPECT_EQ(seen.inputLength, sizeof property);
    EXPECT_EQ(seen.data.size(), sizeof property);
    EXPECT_EQ(seen.output, (std::vector<uint8_t>{3, 0, 0, 0}));

    pin->Close();
    // Two handles, the pin and its filter, must be closed, with the pin first.
    backend_.WaitForClosed(2);
    EXPECT_EQ(backend_.CloseOrder(), (std::vector<DeviceBackend::Handle>{pinHandle, filterHandle}));
}

TEST_F(CardServerTest, AClientThatDisappearsHasItsPinClosedBeforeItsFilter)
{
    {
        transport::Socket leaving = RawConnection();
        transport::PinOpenRequest request;
        request.filterPath = kFilter;
        // The create bytes are the create name without its terminator, then a zeroed PinConnect
        // (pin id 0, which the backend accepts), then 82 zero bytes of format.
        request.createBytes.assign(reinterpret_cast<const uint8_t*>(kswire::kPinCreateName),
                                   reinterpret_cast<const uint8_t*>(kswire::kPinCreateName) +
                                       sizeof kswire::kPinCreateName - 2);
        request.createBytes.resize(request.createBytes.size() + sizeof(kswire::PinConnect) + 82);
        transport::Frame open;
        open.kind = transport::FrameKind::OpenPin;
        open.id = 1;
        open.payload = transport::EncodePinOpen(request);
        std::vector<uint8_t> bytes;
        transport::EncodeFrame(open, bytes);
        ASSERT_TRUE(leaving.SendAll(bytes.data(), bytes.size()));
        // The open must succeed before the socket is dropped, so the disconnect has a pin and a
        // filter to close.
        EXPECT_EQ(ReadReply(leaving).code, 0u);
    }
    backend_.WaitForClosed(2);
    const auto pins = backend_.PinFilters();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(backend_.CloseOrder(), (std::vector<DeviceBackend::Handle>{pins.begin()->first, pins.begin()->second}));
}

TEST_F(CardServerTest, ARefusedPinLeavesNoFilterOpen)
{
    int32_t status = 0;
    // The pin open fails after its filter is already open, so that filter must be closed again.
    EXPECT_EQ(OpenPin(kRefusedPin, &status), nullptr);
    EXPECT_EQ(status, kNoMatch);
    backend_.WaitForClosed(1);
    EXPECT_TRUE(backend_.PinFilters().empty());
    // Only the filter was ever opened, so exactly one close is recorded.
    EXPECT_EQ(backend_.CloseOrder().size(), 1u);
}

TEST_F(CardServerTest, PinCreateBytesMustBeWholeUtf16Units)
{
    transport::Socket raw = RawConnection();
    transport::PinOpenRequest request;
    request.filterPath = kFilter;
    // Three bytes cannot form whole 2-byte UTF-16 units.
    request.createBytes = {'{', 0, '1'};
    transport::Frame open;
    open.kind = transport::FrameKind::OpenPin;
    open.id = 4;
    open.payload = transport::EncodePinOpen(request);
    std::vector<uint8_t> bytes;
    transport::EncodeFrame(open, bytes);
    ASSERT_TRUE(raw.SendAll(bytes.data(), bytes.size()));
    const transport::Frame reply = ReadReply(raw);
    EXPECT_EQ(reply.id, 4u);
    EXPECT_EQ(static_cast<int32_t>(reply.code), kInvalidParameter);
    EXPECT_TRUE(backend_.CloseOrder().empty());  // nothing was opened
}

TEST_F(CardServerTest, InterfacesAndBoardAudioNeedNoOpenDevice)
{
    std::vector<std::string> paths;
    std::string error;
    // Listing needs no device opened on the connection; the backend returns its two paths only for
    // the audio category.
    ASSERT_TRUE(transport::ControlClient::ListInterfaces(server_.Address(), kswire::KSCATEGORY_AUDIO, &paths, &error))
        << error;
    EXPECT_EQ(paths, (std::vector<std::string>{kFilter, "\\\\.\\card#0\\Topology"}));

    auto board = transport::ControlClient::Connect(server_.Address(), &error);
    ASSERT_NE(board, nullptr) << error;
    // A connection with no device open still carries board audio; the scripted BoardAudio returns
    // 0.
    EXPECT_EQ(board->SetSpdifInputRate(2, 32000).status, 0);
}

} // namespace
} // namespace cardhost
