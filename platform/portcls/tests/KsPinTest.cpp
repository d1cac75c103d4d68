// Pins on the wave filter: creation checks and limits, the state steps the
// miniport's stream sees, and client audio moving through the stream engine as
// the test moves the stream's position.
#include "KsCardFixture.h"

#include "platform/kernel/Dpc.h"
#include "platform/kernel/host/Clock.h"

#include <array>
#include <numeric>
#include <optional>

namespace kstest {
namespace {

// 2 channels × 2 bytes.
constexpr ULONG kFrame = 4; // 16-bit stereo

// Every test starts with the wave filter open, and TearDown closes it along with any pins.
class KsPinTest : public KsCardTest {
protected:
    void SetUp() override
    {
        KsCardTest::SetUp();
        wave_ = OpenFilter(u"Wave");
    }

    PFILE_OBJECT OpenRender()
    {
        PFILE_OBJECT pin = nullptr;
        // 2 channels, 16 bits, 48000 Hz gives 4-byte frames, which matches kFrame.
        EXPECT_EQ(OpenPin(wave_, testwave::kRenderPin, PcmFormat(2, 16, 48000), &pin), STATUS_SUCCESS);
        return pin;
    }

    // Returns the stream the miniport created most recently, so it may be called only after at
    // least one stream exists.
    testwave::StreamRecord& Stream() { return *testwave::State().streams.back(); }

    static NTSTATUS SetState(PFILE_OBJECT pin, kswire::KsState state)
    {
        const auto request = Property(kswire::KSPROPSETID_Connection, kswire::KSPROPERTY_CONNECTION_STATE,
                                      kswire::KSPROPERTY_TYPE_SET);
        return Ks(pin, kswire::IOCTL_KS_PROPERTY, request, &state, sizeof(state)).status;
    }

    static kswire::AudioPosition Position(PFILE_OBJECT pin)
    {
        kswire::AudioPosition position{};
        EXPECT_EQ(Get(pin, Property(kswire::KSPROPSETID_Audio, kswire::KSPROPERTY_AUDIO_POSITION), &position),
                  STATUS_SUCCESS);
        return position;
    }

    // What the stream's interrupt does: the port services the group, at DPC level.
    void Notify(ULONG position)
    {
        // The position is a byte offset in the stream's buffer. Flushing the queued DPCs means the
        // port has serviced the stream by the time Notify returns.
        Stream().position = position;
        Stream().group->RequestService();
        KeFlushQueuedDpcs();
    }

    PFILE_OBJECT wave_ = nullptr;
};

struct Transfer {
    // For a write this is the source; for a read it is the destination that the completion fills.
    std::vector<UCHAR> data;
    std::optional<kernel::IoResult> result;
};

void Start(PFILE_OBJECT pin, uint32_t code, Transfer* transfer)
{
    const bool write = code == kswire::IOCTL_KS_WRITE_STREAM;
    const ULONG length = ULONG(transfer->data.size());
    // The data is handed over by pointer, so the transfer must not be resized or destroyed before
    // its callback runs.
    kernel::DeviceIoControlAsync(pin, code, write ? transfer->data.data() : nullptr, write ? length : 0,
                                 write ? nullptr : transfer->data.data(), write ? 0 : length,
                                 [transfer](const kernel::IoResult& result) { transfer->result = result; });
}

std::vector<UCHAR> Counting(size_t bytes, UCHAR first)
{
    std::vector<UCHAR> data(bytes);
    // Bytes count up from first and wrap after 255.
    std::iota(data.begin(), data.end(), first);
    return data;
}

TEST_F(KsPinTest, CreationRefusesWhatThePinDoesNotOffer)
{
    struct Case {
        const char* what;
        uint32_t pin;
        kswire::WaveDataFormat format;
        NTSTATUS expected;
    };
    kswire::WaveDataFormat wrongType = PcmFormat(2, 16, 48000);
    // Putting the major type's GUID in the sub-format field leaves it no longer PCM.
    wrongType.header.subFormat = kswire::KSDATAFORMAT_TYPE_AUDIO;
    kswire::WaveDataFormat badBlock = PcmFormat(2, 16, 48000);
    // 2 channels of 16 bits make a 4-byte frame, so 3 is not a frame.
    badBlock.wave.blockAlign = 3;
    kswire::WaveDataFormat oversized = PcmFormat(2, 16, 48000);
    // formatSize now claims more bytes than the name carries.
    oversized.header.formatSize = 200;
    const Case cases[] = {
        {"a pin the filter lacks", 3, PcmFormat(2, 16, 48000), STATUS_INVALID_PARAMETER},
        {"a bridge pin", testwave::kBridgePin, PcmFormat(2, 16, 48000), STATUS_INVALID_DEVICE_REQUEST},
        {"more channels", testwave::kRenderPin, PcmFormat(4, 16, 48000), STATUS_NO_MATCH},
        {"fewer bits", testwave::kRenderPin, PcmFormat(2, 8, 48000), STATUS_NO_MATCH},
        {"more bits", testwave::kRenderPin, PcmFormat(2, 32, 48000), STATUS_NO_MATCH},
        {"a higher rate", testwave::kRenderPin, PcmFormat(2, 16, 96000), STATUS_NO_MATCH},
        {"another sub-format", testwave::kRenderPin, wrongType, STATUS_NO_MATCH},
        {"a capture rate out of range", testwave::kCapturePin, PcmFormat(2, 16, 4000), STATUS_NO_MATCH},
        {"a block align that is not a frame", testwave::kRenderPin, badBlock, STATUS_INVALID_PARAMETER},
        {"a format longer than the name", testwave::kRenderPin, oversized, STATUS_INVALID_PARAMETER},
    };
    for (const Case& test : cases) {
        PFILE_OBJECT pin = nullptr;
        EXPECT_EQ(OpenPin(wave_, test.pin, test.format, &pin), test.expected) << test.what;
    }
    PFILE_OBJECT pin = nullptr;
    const kswire::WaveDataFormat format = PcmFormat(2, 16, 48000);
    // Only the first 40 bytes of the format are packed into the name.
    EXPECT_EQ(kernel::OpenRelative(wave_, PinCreateName(0, &format, 40), &pin), STATUS_INVALID_PARAMETER)
        << "a name that stops inside the data format";
    // This name does not start with the pin-create prefix, so no pin factory matches it.
    EXPECT_EQ(kernel::OpenRelative(wave_, u"{00000000-0000-0000-0000-000000000000}", &pin),
              STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(OpenPin(OpenFilter(u"Topology"), 0, format, &pin), STATUS_INVALID_DEVICE_REQUEST)
        << "topology filters have no streams";
    // Every refusal happens in the port before the miniport is asked to create a stream.
    EXPECT_TRUE(testwave::State().streams.empty()) << "no refused pin reached the miniport";
}

TEST_F(KsPinTest, InstancesAreCountedPerFilterAndOverAllFilters)
{
    PFILE_OBJECT first = OpenRender();
    PFILE_OBJECT pin = nullptr;
    // The first render pin on this filter already uses the filter's single instance.
    EXPECT_EQ(OpenPin(wave_, testwave::kRenderPin, PcmFormat(2, 16, 48000), &pin), STATUS_INSUFFICIENT_RESOURCES)
        << "one per filter";
    PFILE_OBJECT otherFilter = OpenFilter(u"Wave");
    // A second filter handle has its own per-filter count, and a different rate is still accepted.
    ASSERT_EQ(OpenPin(otherFilter, testwave::kRenderPin, PcmFormat(2, 16, 44100), &pin), STATUS_SUCCESS);
    PFILE_OBJECT thirdFilter = OpenFilter(u"Wave");
    EXPECT_EQ(OpenPin(thirdFilter, testwave::kRenderPin, PcmFormat(2, 16, 48000), &pin),
              STATUS_INSUFFICIENT_RESOURCES)
        << testwave::kRenderGlobal << " over all filters";
    KSPIN_CINSTANCES instances{};
    EXPECT_EQ(Get(wave_, PinProperty(kswire::KSPROPERTY_PIN_CINSTANCES, testwave::kRenderPin), &instances),
              STATUS_SUCCESS);
    // Both counts are reported for this filter handle.
    EXPECT_EQ(instances.PossibleCount, 1u);
    EXPECT_EQ(instances.CurrentCount, 1u);

    Close(first);
    // Closing the first pin frees a place in the count over all filters.
    EXPECT_EQ(OpenPin(thirdFilter, testwave::kRenderPin, PcmFormat(2, 16, 48000), &pin), STATUS_SUCCESS);
    // Refused opens created no streams: the three are the first pin, the second filter's pin and
    // this one.
    ASSERT_EQ(testwave::State().streams.size(), 3u);
    EXPECT_TRUE(testwave::State().streams[0]->released);
}

TEST_F(KsPinTest, AStreamTheMiniportRefusesLeavesNothingCounted)
{
    testwave::State().newStreamResult = STATUS_INSUFFICIENT_RESOURCES;
    PFILE_OBJECT pin = nullptr;
    // The miniport's failure reaches the client unchanged, and the instance it would have used is
    // not kept, so the next open succeeds.
    EXPECT_EQ(OpenPin(wave_, testwave::kCapturePin, PcmFormat(2, 16, 48000), &pin), STATUS_INSUFFICIENT_RESOURCES);
    testwave::State().newStreamResult = STATUS_SUCCESS;
    ASSERT_EQ(OpenPin(wave_, testwave::kCapturePin, PcmFormat(2, 16, 48000), &pin), STATUS_SUCCESS);
    EXPECT_TRUE(Stream().capture);
    EXPECT_EQ(Stream().pin, testwave::kCapturePin);
    // Exactly one notification interval, 10 ms, was set on the new stream.
    EXPECT_EQ(Stream().notificationMs, std::vector<ULONG>{10});
}

TEST_F(KsPinTest, StatesAreSteppedOneByOne)
{
    PFILE_OBJECT pin = OpenRender();
    struct Case {
        kswire::KsState target;
        std::vector<KSSTATE> steps;
    };
    // Stop to run passes through acquire and pause. Run to run takes no step. Run to acquire goes
    // down through pause. Acquire to stop is a single step.
    const Case cases[] = {
        {kswire::KSSTATE_RUN, {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}},
        {kswire::KSSTATE_RUN, {}},
        {kswire::KSSTATE_ACQUIRE, {KSSTATE_PAUSE, KSSTATE_ACQUIRE}},
        {kswire::KSSTATE_STOP, {KSSTATE_STOP}},
    };
    for (const Case& test : cases) {
        Stream().states.clear();
        EXPECT_EQ(SetState(pin, test.target), STATUS_SUCCESS);
        EXPECT_EQ(Stream().states, test.steps) << "to " << test.target;
        // 99 is not a state, so a reply that writes nothing fails the check.
        uint32_t state = 99;
        EXPECT_EQ(Get(pin, Property(kswire::KSPROPSETID_Connection, kswire::KSPROPERTY_CONNECTION_STATE), &state),
                  STATUS_SUCCESS);
        EXPECT_EQ(state, uint32_t(test.target));
    }
    // 7 lies outside the range of states.
    EXPECT_EQ(SetState(pin, kswire::KsState(7)), STATUS_INVALID_PARAMETER);
}

TEST_F(KsPinTest, WritesReachTheBufferAndCompleteAsThePositionMoves)
{
    PFILE_OBJECT pin = OpenRender();
    Transfer first{Counting(96, 0), {}};
    Start(pin, kswire::IOCTL_KS_WRITE_STREAM, &first);
    EXPECT_FALSE(first.result) << "queued while stopped";

    ASSERT_EQ(SetState(pin, kswire::KSSTATE_RUN), STATUS_SUCCESS);
    // The buffer compared here is 64 bytes long. At run it is filled with bytes 0 to 63 of the
    // queued write, and 32 bytes of that write are still waiting.
    EXPECT_EQ(Stream().buffer, Counting(testwave::kBufferBytes, 0)) << "the whole buffer filled at run";
    EXPECT_FALSE(first.result);

    Notify(32);
    ASSERT_TRUE(first.result);
    EXPECT_EQ(first.result->status, STATUS_SUCCESS);
    EXPECT_EQ(first.result->information, 96u);
    std::vector<UCHAR> expected = Counting(32, 64);
    const std::vector<UCHAR> unplayed = Counting(32, 32);
    expected.insert(expected.end(), unplayed.begin(), unplayed.end());
    // Notify(32) means 32 bytes have played. Offsets 0 to 31 are refilled with write bytes 64 to
    // 95, and offsets 32 to 63 keep bytes 32 to 63. All 96 bytes are now taken, so the write
    // completes with 96.
    EXPECT_EQ(Stream().buffer, expected) << "the played part refilled, the unplayed part untouched";
    const kswire::AudioPosition position = Position(pin);
    EXPECT_EQ(position.playOffset, 32u);
    // writeOffset counts the bytes handed to the buffer so far, while playOffset is where the
    // hardware has reached.
    EXPECT_EQ(position.writeOffset, 96u);
}

// Starting the hardware may take a while after the buffer was filled (a loaded
// machine): that time is no lap, so the audio already in the buffer still plays.
TEST_F(KsPinTest, ASlowStartIsNoLap)
{
    constexpr ULONGLONG kTicksPerByte = 10;
    PFILE_OBJECT pin = OpenRender();
    // Time is virtual: the fake turns clock ticks into played bytes at this rate.
    Stream().ticksPerByte = LONGLONG(kTicksPerByte);
    // Starting takes 2 × 64 × 10 = 1280 ticks, worth two whole buffers, which is exactly the gap
    // that must not be counted as laps.
    Stream().runTakesTicks = 2 * testwave::kBufferBytes * kTicksPerByte;
    Transfer audio{Counting(80, 0), {}};
    Start(pin, kswire::IOCTL_KS_WRITE_STREAM, &audio);

    ASSERT_EQ(SetState(pin, kswire::KSSTATE_RUN), STATUS_SUCCESS);
    ASSERT_EQ(Stream().buffer, Counting(testwave::kBufferBytes, 0));
    // 16 bytes × 10 ticks = 160 ticks after the start.
    kernel::AdvanceVirtualClock(16 * kTicksPerByte);
    Notify(16);

    std::vector<UCHAR> expected = Counting(16, 64);
    const std::vector<UCHAR> unplayed = Counting(48, 16);
    expected.insert(expected.end(), unplayed.begin(), unplayed.end());
    // Offsets 0 to 15 receive write bytes 64 to 79, and offsets 16 to 63 still hold bytes 16 to
    // 63. That accounts for all 80 bytes.
    EXPECT_EQ(Stream().buffer, expected) << "only the played part refilled, with what follows";
    EXPECT_EQ(Position(pin).playOffset, 16u);
    ASSERT_TRUE(audio.result);
    EXPECT_EQ(audio.result->information, 80u);
}

TEST_F(KsPinTest, TransfersMustFitThePin)
{
    PFILE_OBJECT pin = OpenRender();
    // 5 bytes is not a whole number of 4-byte frames, so the transfer fails at once and is never
    // queued.
    Transfer partial{std::vector<UCHAR>(kFrame + 1), {}};
    Start(pin, kswire::IOCTL_KS_WRITE_STREAM, &partial);
    ASSERT_TRUE(partial.result);
    EXPECT_EQ(partial.result->status, STATUS_INVALID_PARAMETER);
    Transfer read{std::vector<UCHAR>(kFrame), {}};
    Start(pin, kswire::IOCTL_KS_READ_STREAM, &read);
    ASSERT_TRUE(read.result);
    EXPECT_EQ(read.result->status, STATUS_INVALID_DEVICE_REQUEST) << "a render pin is written";
}

TEST_F(KsPinTest, CancelAndCloseCompleteWaitingTransfers)
{
    PFILE_OBJECT pin = OpenRender();
    ASSERT_EQ(SetState(pin, kswire::KSSTATE_RUN), STATUS_SUCCESS);
    Transfer first{Counting(96, 0), {}};
    Transfer second{Counting(16, 0), {}};
    Start(pin, kswire::IOCTL_KS_WRITE_STREAM, &first);
    Start(pin, kswire::IOCTL_KS_WRITE_STREAM, &second);
    // The hardware has played nothing, so the port takes no more from the queued writes.
    Notify(0); // nothing played since: nothing more taken

    kernel::CancelIo(pin);
    ASSERT_TRUE(first.result && second.result);
    EXPECT_EQ(first.result->status, STATUS_CANCELLED);
    // The first write is cancelled but still reports the 64 bytes it handed to the buffer, and the
    // second, of which nothing was taken, reports 0.
    EXPECT_EQ(first.result->information, testwave::kBufferBytes) << "the bytes taken: the silent buffer's worth";
    EXPECT_EQ(second.result->status, STATUS_CANCELLED);
    EXPECT_EQ(second.result->information, 0u);

    Transfer third{Counting(16, 0), {}};
    Start(pin, kswire::IOCTL_KS_WRITE_STREAM, &third);
    // Clearing the states leaves only the steps caused by Close.
    Stream().states.clear();
    // This reference keeps the stream record available to check after Close.
    const std::shared_ptr<testwave::StreamRecord> stream = testwave::State().streams.back();
    Close(pin);
    ASSERT_TRUE(third.result);
    EXPECT_EQ(third.result->status, STATUS_CANCELLED);
    // Closing a running pin steps it down through each state before the stream is released.
    EXPECT_EQ(stream->states, (std::vector<KSSTATE>{KSSTATE_PAUSE, KSSTATE_ACQUIRE, KSSTATE_STOP}));
    EXPECT_TRUE(stream->released);
}

TEST_F(KsPinTest, ReadsCompleteWithWhatTheHardwareRecorded)
{
    PFILE_OBJECT pin = nullptr;
    ASSERT_EQ(OpenPin(wave_, testwave::kCapturePin, PcmFormat(2, 16, 48000), &pin), STATUS_SUCCESS);
    // The fake hardware's buffer is preset to bytes 100 onward, standing for recorded audio.
    Stream().buffer = Counting(testwave::kBufferBytes, 100);
    ASSERT_EQ(SetState(pin, kswire::KSSTATE_RUN), STATUS_SUCCESS);
    Transfer read{std::vector<UCHAR>(24), {}};
    Start(pin, kswire::IOCTL_KS_READ_STREAM, &read);
    Notify(16);
    // Recording has reached offset 16, which is less than the 24 bytes the read needs.
    EXPECT_FALSE(read.result) << "16 of 24 bytes recorded";
    Notify(40);
    ASSERT_TRUE(read.result);
    EXPECT_EQ(read.result->status, STATUS_SUCCESS);
    EXPECT_EQ(read.result->information, 24u);
    // The read receives buffer offsets 0 to 23, which hold the values 100 to 123.
    EXPECT_EQ(read.data, Counting(24, 100));
}

TEST_F(KsPinTest, APinOutlivesItsFiltersHandle)
{
    PFILE_OBJECT pin = OpenRender();
    // Close takes the filter out of the fixture's list, so TearDown closes only the pin. wave_ is
    // nulled so the closed handle is not used again.
    Close(wave_);
    wave_ = nullptr;
    EXPECT_EQ(SetState(pin, kswire::KSSTATE_RUN), STATUS_SUCCESS);
    // Nothing was written, so the write offset is still 0 after run.
    EXPECT_EQ(Position(pin).writeOffset, 0u);
}

}  // namespace
}  // namespace kstest
