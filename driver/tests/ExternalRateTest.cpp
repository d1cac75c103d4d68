// The S/PDIF input's rate as a control-device client sees it: the card's system
// thread measures it window by window while the board's clock runs alongside the
// kernel's, and rate changes are refused while the clock cannot change.
#include "driver/tests/WaveFixture.h"

#include "common/ControlProtocol.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/IoManager.h"

#include <chrono>
#include <memory>

namespace krv5test {
namespace {

constexpr ULONGLONG CYCLE = SYSTEM_THREAD_CYCLE;
constexpr std::chrono::milliseconds WINDOW{250};
constexpr ULONG CALIBRATION_CYCLES = 12; // ten windows, and one the thread may have missed at start
constexpr ULONG CYCLES_PER_RATE = 8;     // always holds a whole group of four windows

// Requests on the control device for the first card.
class ControlClient {
public:
    ControlClient() { EXPECT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file_), STATUS_SUCCESS); }
    ~ControlClient() { kernel::CloseDevice(file_); }
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    // Set (set = 1) or get; the status, and the value the reply carries.
    std::pair<NTSTATUS, ULONG> Send(ULONG code, UCHAR set, ULONG value)
    {
        ICEAPI_PARAM record = {};
        record.card = FirstCardId(file_);
        record.set = set;
        record.value = value;
        ICEAPI_PARAM reply = {};
        const kernel::IoResult result =
            kernel::DeviceIoControl(file_, code, &record, sizeof record, &reply, sizeof reply);
        return {result.status, reply.value};
    }
    ULONG Get(ULONG code) { return Send(code, 0, 0).second; }
    NTSTATUS Set(ULONG code, ULONG value) { return Send(code, 1, value).first; }

private:
    PFILE_OBJECT file_ = nullptr;
};

class ExternalRateTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
        ASSERT_TRUE(kernel::WaitForSystemThreadsBlocked());
        control_ = std::make_unique<ControlClient>();
    }

    // The board runs one window's time, then the thread closes the window and opens
    // the next.
    void Cycles(ULONG count)
    {
        for (ULONG i = 0; i < count; ++i) {
            Board().AdvanceTime(WINDOW);
            ASSERT_TRUE(kernel::RunVirtualTime(CYCLE));
        }
    }

    std::unique_ptr<ControlClient> control_;
};

TEST_F(ExternalRateTest, MeasuredRateOfTheSpdifInput)
{
    Cycles(CALIBRATION_CYCLES);
    ASSERT_FALSE(Hardware().calibrating);
    EXPECT_EQ(Hardware().calibrationFactor, 204u) << "44982000 / 220500: 11025 frames per window at 44.1 kHz";
    EXPECT_EQ(control_->Get(ICEAPI_EXT_SAMPLE_RATE), 0u) << "nothing measured on the internal clock";

    ASSERT_EQ(control_->Set(ICEAPI_CLOCK_SOURCE, 1), STATUS_SUCCESS);
    const struct {
        ULONG inputHz; // 0: no signal
        ULONG reported;
    } cases[] = {{32000, 32000}, {44100, 44100}, {48000, 48000}, {96000, 96000}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputHz);
        Board().SetSpdifInputRate(c.inputHz);
        Cycles(CYCLES_PER_RATE);
        EXPECT_EQ(control_->Get(ICEAPI_EXT_SAMPLE_RATE), c.reported);
        if (c.inputHz != 0) {
            EXPECT_EQ(control_->Get(ICEAPI_SAMPLE_RATE), c.inputHz) << "the card runs at the input's rate";
            // On the external clock only the measured rate is accepted.
            const ULONG other = c.inputHz == 48000 ? 44100 : 48000;
            EXPECT_EQ(control_->Set(ICEAPI_SAMPLE_RATE, other), STATUS_UNSUCCESSFUL);
            EXPECT_EQ(control_->Set(ICEAPI_SAMPLE_RATE, c.inputHz), STATUS_SUCCESS);
        }
    }
}

class RateRefusalTest : public WaveTest {};

TEST_F(RateRefusalTest, RateChangesAreRefusedWhileLockedOrStreaming)
{
    ControlClient control;
    ASSERT_EQ(control.Set(ICEAPI_SAMPLE_RATE, 48000), STATUS_SUCCESS);

    ASSERT_EQ(control.Set(ICEAPI_SR_LOCKED, 1), STATUS_SUCCESS);
    EXPECT_EQ(control.Set(ICEAPI_SAMPLE_RATE, 44100), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(control.Set(ICEAPI_SAMPLE_RATE, 48000), STATUS_SUCCESS) << "the locked rate itself";
    ASSERT_EQ(control.Set(ICEAPI_SR_LOCKED, 0), STATUS_SUCCESS);

    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    const auto opened = Open(WAVE_PIN_RENDER, PcmFormat(2, 16, 48000));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    for (const KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) {
        ASSERT_EQ(opened->stream->SetState(state), STATUS_SUCCESS);
    }
    EXPECT_EQ(control.Set(ICEAPI_SAMPLE_RATE, 44100), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE), 0u) << "still 48 kHz";
    ASSERT_EQ(opened->stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(control.Set(ICEAPI_SAMPLE_RATE, 44100), STATUS_SUCCESS);
}

} // namespace
} // namespace krv5test
