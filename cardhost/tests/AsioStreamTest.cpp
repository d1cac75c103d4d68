// An ASIO client of the card host, as AsioKRV5 drives the kernel service through
// the socket: open, block size, channels, prepare, start, then per period a
// notification, a buffer index and a transfer. The test is the card's clock: it
// runs the board up to each period's end, so what the DAC played and what the
// client recorded can be compared frame for frame.
#include "cardhost/CardServer.h"
#include "cardhost/CardSystem.h"
#include "cardhost/KernelBackend.h"
#include "common/AsioTransfer.h"
#include "common/ControlProtocol.h"
#include "driver/hardware/Envy24Registers.h"
#include "platform/kernel/Dpc.h"
#include "platform/kernel/host/Clock.h"
#include "transport/ControlClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace cardhost {
namespace {

constexpr char kDevice[] = "\\\\.\\KRV5Cntrl";
constexpr uint32_t N = 256;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kPeriods = 12;
constexpr uint32_t kReplyMs = 5000;

// Output channel k, block b, sample j: distinct in every channel, block and sample,
// with the low byte clear as a 24-bit converter keeps it.
constexpr uint32_t RampSample(uint32_t k, uint32_t b, uint32_t j) { return (k + 1) << 28 | b << 16 | j << 8; }
// The ADC hears frame i as these two words.
constexpr uint32_t AdcLeft(uint32_t i) { return (2 * i + 1) << 8; }
constexpr uint32_t AdcRight(uint32_t i) { return (2 * i + 2) << 8; }

class AsioStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        kernel::SetClockMode(kernel::ClockMode::Virtual);
        std::vector<CardStartResult> results;
        std::string error;
        ASSERT_TRUE(cards_.Start({sim::BoardConfig{}}, &results, &error)) << error;
        ASSERT_EQ(results.at(0).status, STATUS_SUCCESS);
        backend_ = std::make_unique<KernelBackend>(cards_);
        server_ = std::make_unique<CardServer>(*backend_);
        transport::CardAddress any;
        any.port = 0;
        ASSERT_TRUE(server_->Start(any, &error)) << error;
        control_ = transport::ControlClient::Open(server_->Address(), kDevice, &error);
        ASSERT_TRUE(control_) << error;
        notifications_ = transport::ControlClient::Open(server_->Address(), kDevice, &error);
        ASSERT_TRUE(notifications_) << error;
    }

    void TearDown() override
    {
        control_.reset();
        notifications_.reset();
        if (server_) {
            server_->Stop();
        }
        // Powering down waits for the system thread, which sleeps on the kernel clock.
        kernel::SetClockMode(kernel::ClockMode::Real);
        cards_.Shutdown();
    }

    sim::Envy24htBoard& Board() { return cards_.Card(0).Board(); }

    // The reply word of an ASIO request (status in *status when asked).
    uint32_t Asio(uint32_t code, uint32_t value = 0, int32_t* status = nullptr)
    {
        ICEAPI_PARAM record{};
        record.value = value;
        uint32_t reply = 0xFFFFFFFF;
        const transport::IoStatus result = control_->Call(code, &record, sizeof record, &reply, sizeof reply);
        if (status) {
            *status = result.status;
        }
        return reply;
    }

    // Runs the board and the kernel clock together, then the deferred procedures
    // the period interrupts queued.
    void RunFrames(uint64_t frames)
    {
        ASSERT_EQ(Board().AdvanceFrames(frames), frames);
        kernel::AdvanceVirtualClock(frames * 10'000'000 / kRate);
        KeFlushQueuedDpcs();
    }

    // Frames the record engine has left to its next period interrupt.
    uint32_t FramesToPeriodEnd()
    {
        const uint32_t counter = Board().RegisterByte(sim::Block::Multitrack, MT_REC_LENGTH) |
                                 Board().RegisterByte(sim::Block::Multitrack, MT_REC_LENGTH + 1) << 8;
        const uint32_t words = counter + 1;
        return (words > 2 * N ? words - 2 * N : words) / 2;
    }

    bool EnginesStarted()
    {
        return (Board().RegisterByte(sim::Block::Multitrack, MT_DMA_START) & (DMA_MULTICHANNEL_PLAY | DMA_RECORD)) ==
               (DMA_MULTICHANNEL_PLAY | DMA_RECORD);
    }

    // START waits in the driver until the record engine moves: the test moves it by
    // one frame once the engines run.
    void Start()
    {
        ICEAPI_PARAM record{};
        uint32_t reply = 0xFFFFFFFF;
        const auto start = control_->Start(ICEAPI_ASIO_START, &record, sizeof record, &reply, sizeof reply);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyMs);
        while (!EnginesStarted() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(EnginesStarted());
        RunFrames(1);
        kernel::AdvanceVirtualClock(10'000);  // the driver's poll interval
        ASSERT_TRUE(start->WaitFor(kReplyMs));
        ASSERT_EQ(start->Result().status, STATUS_SUCCESS);
        ASSERT_EQ(reply, ICEAPI_REPLY_OK);
    }

    void Transfer(std::vector<uint8_t>& region)
    {
        const transport::IoStatus result = control_->Call(ICEAPI_ASIO_TRANSFER, region.data(),
                                                          krv5::AsioTransferInputLength(N), nullptr,
                                                          krv5::AsioTransferOutputLength(N));
        ASSERT_EQ(result.status, STATUS_SUCCESS);
    }

    CardSystem cards_;
    std::unique_ptr<KernelBackend> backend_;
    std::unique_ptr<CardServer> server_;
    std::unique_ptr<transport::ControlClient> control_;
    std::unique_ptr<transport::ControlClient> notifications_;
};

uint32_t* Half(std::vector<uint8_t>& region, uint32_t offset)
{
    return reinterpret_cast<uint32_t*>(region.data() + offset);
}

TEST_F(AsioStreamTest, ARampOnEightOutputsPlaysAndTheAdcSignalComesBack)
{
    std::vector<uint32_t> adc;
    for (uint32_t i = 0; i < 8192; ++i) {
        adc.push_back(AdcLeft(i));
        adc.push_back(AdcRight(i));
    }
    ASSERT_EQ(control_->SetAdcInput(0, transport::InputSignal::Frames(adc, false)).status, STATUS_SUCCESS);

    ASSERT_EQ(Asio(ICEAPI_ASIO_OPEN, 1), ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_SETBLOCKSIZE, N), ICEAPI_REPLY_OK);
    for (uint32_t k = 0; k < krv5::kAsioOutputChannels; ++k) {
        ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_OUTPUTBUF, k), ICEAPI_REPLY_OK);
    }
    for (uint32_t k = 0; k < krv5::kAsioInputChannels; ++k) {
        ASSERT_EQ(Asio(ICEAPI_ASIO_INIT_INPUTBUF, k), ICEAPI_REPLY_OK);
    }
    std::vector<uint8_t> region(krv5::AsioRegionBytes(N), 0);
    ASSERT_EQ(Asio(ICEAPI_ASIO_PREPARE), ICEAPI_REPLY_OK);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Transfer(region));

    // As AsioKRV5 does it: the host fills and reads the half the buffer index names,
    // and the transfer then copies the other one.
    std::vector<uint32_t> recorded;  // left, right
    for (uint32_t p = 0; p < kPeriods; ++p) {
        SCOPED_TRACE(testing::Message() << "period " << p);
        const auto wait = notifications_->Start(ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0);
        // Requests of one handle reach the driver in order: once this one replied,
        // the notification request waits in the driver.
        uint32_t latency = 0;
        ASSERT_EQ(notifications_->Call(ICEAPI_ASIO_GET_LATENCY, nullptr, 0, &latency, 4).status, STATUS_SUCCESS);
        ASSERT_FALSE(wait->IsDone());
        RunFrames(FramesToPeriodEnd());
        ASSERT_TRUE(wait->WaitFor(kReplyMs));
        ASSERT_EQ(wait->Result().status, STATUS_SUCCESS);

        const uint32_t index = p % 2;
        for (uint32_t k = 0; k < krv5::kAsioOutputChannels; ++k) {
            uint32_t* out = Half(region, krv5::AsioOutputHalfOffset(N, k, index));
            for (uint32_t j = 0; j < N; ++j) {
                out[j] = RampSample(k, p, j);
            }
        }
        if (p > 0) {
            const uint32_t* left = Half(region, krv5::AsioInputHalfOffset(N, 0, index));
            const uint32_t* right = Half(region, krv5::AsioInputHalfOffset(N, 1, index));
            for (uint32_t j = 0; j < N; ++j) {
                recorded.push_back(left[j]);
                recorded.push_back(right[j]);
            }
        }
        ASSERT_EQ(Asio(ICEAPI_ASIO_SET_BUFFER_INDEX, index), ICEAPI_REPLY_OK);
        ASSERT_NO_FATAL_FAILURE(Transfer(region));
    }
    // The last blocks the host wrote still have to be played.
    RunFrames(3 * N);
    ASSERT_EQ(Asio(ICEAPI_ASIO_STOP), ICEAPI_REPLY_OK);
    ASSERT_EQ(Asio(ICEAPI_ASIO_CLOSE), ICEAPI_REPLY_OK);

    // Blocks 0 to kPeriods - 2 were transferred, each once, one after the other.
    transport::CapturedBlock dac;
    ASSERT_EQ(control_->TakeDacOutput(0, 0, &dac).status, STATUS_SUCCESS);
    ASSERT_EQ(dac.channels, 8u);
    size_t first = 0;
    while (first < dac.Frames() && dac.samples[first * 8] == 0) {
        ++first;
    }
    const uint32_t blocks = kPeriods - 1;
    ASSERT_GE(dac.Frames(), first + blocks * N) << "the ramp did not play";
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t j = 0; j < N; ++j) {
            for (uint32_t k = 0; k < 8; ++k) {
                ASSERT_EQ(dac.samples[(first + b * N + j) * 8 + k], RampSample(k, b, j))
                    << "block " << b << " sample " << j << " channel " << k;
            }
        }
    }

    // What the client recorded is the fed signal, frame after frame.
    ASSERT_EQ(recorded.size(), 2u * N * (kPeriods - 1));
    ASSERT_NE(recorded[0], 0u) << "nothing recorded";
    const uint32_t start = (recorded[0] >> 8) / 2;
    for (uint32_t f = 0; f < recorded.size() / 2; ++f) {
        ASSERT_EQ(recorded[2 * f], AdcLeft(start + f)) << "frame " << f;
        ASSERT_EQ(recorded[2 * f + 1], AdcRight(start + f)) << "frame " << f;
    }
}

} // namespace
} // namespace cardhost
