// Wave streams as the board and the port see them: which streams can be opened,
// the registers a stream programs, its states and position, the interrupt routine,
// the ASIO limits, and real audio through the simulated DMA engines.
#include "driver/tests/WaveFixture.h"

#include "common/ControlProtocol.h"
#include "platform/kernel/host/IoManager.h"

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace krv5test {
namespace {

// Short names for the two simulated register blocks: C for the controller, M for the multitrack
// engine.
constexpr sim::Block C = sim::Block::Controller;
constexpr sim::Block M = sim::Block::Multitrack;
// The S/PDIF configuration the tests pass to SetSpdifConfig so that playback also feeds the S/PDIF
// DMA channel.
constexpr ULONG SPDIF_OUT_ON = 0x10000;

class WaveStreamTest : public WaveTest {
protected:
    // Reads width bytes at offset in the given simulated block.
    uint32_t Register(sim::Block block, uint32_t offset, unsigned width) { return Board().Read(block, offset, width); }

    // The port's way from stop to run.
    static void Run(PMINIPORTWAVECYCLICSTREAM stream)
    {
        // Each step must succeed. Tests later stop with a single SetState(KSSTATE_STOP).
        for (const KSSTATE state : {KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN}) {
            EXPECT_EQ(stream->SetState(state), STATUS_SUCCESS);
        }
    }
};

// ---- Opening streams ----------------------------------------------------------------------

TEST_F(WaveStreamTest, NewStreamRefusalsAndSlotLimits)
{
    // With six speakers set, the six-channel render opens and five channels is refused.
    ASSERT_EQ(SetSpeakers(0x3F), STATUS_SUCCESS);
    EXPECT_EQ(Open(1, PcmFormat(2, 16, 48000))->status, STATUS_INVALID_PARAMETER) << "bridge pin";
    EXPECT_EQ(Open(3, PcmFormat(2, 16, 48000))->status, STATUS_INVALID_PARAMETER) << "bridge pin";
    EXPECT_EQ(Open(0, PcmFormat(5, 16, 48000))->status, STATUS_INVALID_PARAMETER) << "no 5-channel layout";
    EXPECT_EQ(Open(0, PcmFormat(6, 20, 48000))->status, STATUS_INVALID_PARAMETER) << "20 bits";
    ClientFormat six = PcmFormat(6, 16, 48000);
    EXPECT_EQ(Miniport().ValidateFormat(FALSE, six.Get()), STATUS_SUCCESS) << "refusals kept the speakers' count";

    const auto render = Open(0, PcmFormat(6, 16, 48000));
    ASSERT_EQ(render->status, STATUS_SUCCESS);
    // Six channels are three stereo pairs. The render slot is single, so a second open gets
    // STATUS_INSUFFICIENT_RESOURCES and leaves the pair count alone.
    EXPECT_EQ(MultitrackByte(Board(), MT_CHANNEL_COUNT), 1u);
    EXPECT_EQ(Hardware().stereoPairs, 3u);
    EXPECT_EQ(Open(0, PcmFormat(6, 16, 48000))->status, STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(Hardware().stereoPairs, 3u) << "the running layout stays";

    // One capture stream records normally. With recordFromSpdif set, a second one, here mono,
    // opens for S/PDIF-input record, and a third is refused.
    const auto capture = Open(2, PcmFormat(2, 16, 48000));
    ASSERT_EQ(capture->status, STATUS_SUCCESS);
    EXPECT_EQ(Open(2, PcmFormat(2, 16, 48000))->status, STATUS_INSUFFICIENT_RESOURCES);
    Hardware().recordFromSpdif = TRUE;
    const auto spdifCapture = Open(2, PcmFormat(1, 16, 48000));
    ASSERT_EQ(spdifCapture->status, STATUS_SUCCESS);
    EXPECT_EQ(Open(2, PcmFormat(2, 16, 48000))->status, STATUS_INSUFFICIENT_RESOURCES);

    {
        const auto ac3 = Open(4, Ac3Format());
        ASSERT_EQ(ac3->status, STATUS_SUCCESS);
        EXPECT_TRUE(Hardware().passThroughActive);
        EXPECT_EQ(Open(4, Ac3Format())->status, STATUS_INSUFFICIENT_RESOURCES);
    }
    EXPECT_FALSE(Hardware().passThroughActive) << "closing the AC-3 stream frees the S/PDIF output";
    EXPECT_EQ(Open(4, Ac3Format())->status, STATUS_SUCCESS) << "and its slot";
}

TEST_F(WaveStreamTest, SixteenBitStereoProgramsTheWholeBuffer)
{
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    // The 0x6000-byte client buffer holds 0x3000 16-bit samples, each carried in one 32-bit
    // hardware word. So the length register holds 0x3000 − 1 and the default period holds half of
    // that, 0x1800 − 1.
    const auto opened = Open(0, PcmFormat(2, 16, 44100));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    EXPECT_EQ(opened->channel->BufferSize(), 0x6000u);
    EXPECT_EQ(opened->channel->AllocatedBufferSize(), 0x6000u);
    EXPECT_EQ(Register(M, MT_PLAY_ADDRESS, 4), opened->channel->PhysicalAddress().u.LowPart);
    EXPECT_EQ(Register(M, MT_PLAY_LENGTH, 2), 0x2FFFu);
    EXPECT_EQ(MultitrackByte(Board(), MT_CHANNEL_COUNT), 3u);
    EXPECT_EQ(Register(M, MT_PLAY_PERIOD, 2), 0x17FFu) << "half the buffer until the port sets an interval";

    ULONG frameSize = 0;
    // 10 ms at 44100 Hz is 441 frames, and the call returns the 10 ms interval asked for.
    EXPECT_EQ(opened->stream->SetNotificationFreq(10, &frameSize), 10u);
    EXPECT_EQ(frameSize, 1764u);                          // 441 frames of 4 bytes
    EXPECT_EQ(Register(M, MT_PLAY_PERIOD, 2), 440u - 1); // 441 words, down to a multiple of 8

    // Bytes become 100-ns units: 4 × 44100 bytes is one second of 4-byte frames, 10,000,000 units.
    LONGLONG position = 4 * 44100;
    EXPECT_EQ(opened->stream->NormalizePhysicalPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 10'000'000);
}

TEST_F(WaveStreamTest, MonoPlaybackRunsOverTheWholeHardwareBuffer)
{
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    const auto opened = Open(0, PcmFormat(1, 16, 44100));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    // Half the stereo buffer fills the same 0x3000 hardware words, so the length register and
    // channel count match the stereo case.
    EXPECT_EQ(opened->channel->BufferSize(), 0x3000u) << "two hardware words per client sample";
    EXPECT_EQ(Register(M, MT_PLAY_LENGTH, 2), 0x2FFFu);
    EXPECT_EQ(MultitrackByte(Board(), MT_CHANNEL_COUNT), 3u);
}

TEST_F(WaveStreamTest, CaptureBuffersHoldStereoHardwareFrames)
{
    // Each pass's stream is released at the end of its iteration, freeing the capture slot for the
    // next. Both counts use the full 0x3000-word, 0xC000-byte stereo record buffer, while the
    // client buffer halves for mono.
    for (const USHORT channels : {2, 1}) {
        SCOPED_TRACE(channels);
        const auto opened = Open(2, PcmFormat(channels, 16, 48000));
        ASSERT_EQ(opened->status, STATUS_SUCCESS);
        EXPECT_EQ(Register(M, MT_REC_LENGTH, 2), 0x2FFFu);
        EXPECT_EQ(Hardware().recordBufferBytes, 0xC000u);
        EXPECT_EQ(opened->channel->AllocatedBufferSize(), channels == 2 ? 0x6000u : 0x3000u);
    }
}

TEST_F(WaveStreamTest, SixChannelsWithSpdifOutStartAndPauseBothChannels)
{
    Hardware().SetSpdifConfig(SPDIF_OUT_ON);
    ASSERT_EQ(SetSpeakers(0x3F), STATUS_SUCCESS);
    const auto opened = Open(0, PcmFormat(6, 16, 48000));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    // The S/PDIF copy uses DMA channel 1. Only one pair of the six channels reaches it, so 12288 /
    // 3 = 4096 words gives 4095 in its length register.
    EXPECT_EQ(Register(M, MT_SPDIF_OUT_ADDRESS, 4), Miniport().GetDmaChannel(1)->PhysicalAddress().u.LowPart);
    EXPECT_EQ(Register(M, MT_SPDIF_OUT_LENGTH, 2), 12288u / 3 - 1);

    Run(opened->stream);
    // 0x81 covers the multichannel bit 0x01 and the S/PDIF playback bit 0x80, as the interrupt
    // cases name them. Start, pause, resume and stop each move both bits together.
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & 0x81, 0x81);
    EXPECT_TRUE(Hardware().playbackRunning);
    EXPECT_EQ(opened->stream->SetState(KSSTATE_PAUSE), STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_PAUSE) & 0x81, 0x81);
    EXPECT_EQ(opened->stream->SetState(KSSTATE_RUN), STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_PAUSE) & 0x81, 0);
    EXPECT_EQ(opened->stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & 0x81, 0);
    EXPECT_FALSE(Hardware().playbackRunning);
}

TEST_F(WaveStreamTest, PositionIsZeroWhileStoppedAndInClientBytesWhileRunning)
{
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    const auto opened = Open(0, PcmFormat(2, 16, 48000));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    ULONG position = 0xFFFF;
    EXPECT_EQ(opened->stream->GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 0u);

    Run(opened->stream);
    // 100 frames of 16-bit stereo are 100 × 4 = 400 client bytes; after STOP the position falls
    // back to zero.
    ASSERT_EQ(Board().AdvanceFrames(100), 100u);
    EXPECT_EQ(opened->stream->GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 100u * 4);

    EXPECT_EQ(opened->stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(opened->stream->GetPosition(&position), STATUS_SUCCESS);
    EXPECT_EQ(position, 0u);
}

TEST_F(WaveStreamTest, ClosingARunningStreamStopsItsChannels)
{
    Hardware().SetSpdifConfig(SPDIF_OUT_ON);
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    {
        const auto opened = Open(0, PcmFormat(2, 16, 48000));
        ASSERT_EQ(opened->status, STATUS_SUCCESS);
        Run(opened->stream);
    }
    // Closing cleared every DMA start bit and masked both playback interrupts.
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START), 0u);
    EXPECT_EQ(MultitrackByte(Board(), MT_INT_MASK) & 0x81, 0x81);
    EXPECT_FALSE(Hardware().playbackRunning) << "the sample rate can change again";
    EXPECT_EQ(Hardware().SetSampleRate(48000), STATUS_SUCCESS);
}

TEST_F(WaveStreamTest, ACaptureStreamTakesTheRecordChannelOverFromARateWindow)
{
    const auto opened = Open(2, PcmFormat(2, 16, 48000));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    // 10 ms at 48 kHz, which becomes the 480 − 1 record period once the stream runs.
    ULONG frameSize = 0;
    opened->stream->SetNotificationFreq(10, &frameSize);
    // The S/PDIF input is the clock: the system thread's windows run the record
    // channel whenever no stream records.
    Hardware().clockSource = 1;
    // The asserts check that the measuring window really started the record engine before the
    // stream takes over.
    Hardware().PollExternalClock(1);
    ASSERT_TRUE(Hardware().measuring);
    ASSERT_EQ(MultitrackByte(Board(), MT_DMA_START) & DMA_RECORD, DMA_RECORD);

    // Running the stream replaces the window's record registers with its own buffer address, whole
    // length and period.
    Run(opened->stream);
    EXPECT_TRUE(Hardware().recordRunning);
    EXPECT_EQ(Register(M, MT_REC_ADDRESS, 4), opened->channel->PhysicalAddress().u.LowPart);
    EXPECT_EQ(Register(M, MT_REC_LENGTH, 2), 0x2FFFu) << "the stream's whole buffer again";
    EXPECT_EQ(Register(M, MT_REC_PERIOD, 2), 480u - 1);

    Hardware().PollExternalClock(0);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & DMA_RECORD, DMA_RECORD) << "the window left the stream running";
    EXPECT_EQ(opened->stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);
}

// ---- Interrupt routine ----------------------------------------------------------------------

TEST_F(WaveStreamTest, InterruptRoutineServesOneChannelByPriority)
{
    // One sink per stream, joined to that stream's service group, so each case sees which streams
    // the routine notified.
    CountingSink sinks[3];
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    const auto multichannel = Open(0, PcmFormat(2, 16, 48000));
    const auto ac3 = Open(4, Ac3Format());
    const auto capture = Open(2, PcmFormat(2, 16, 48000));
    const OpenedStream* streams[] = {multichannel.get(), ac3.get(), capture.get()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(streams[i]->status, STATUS_SUCCESS);
        ASSERT_EQ(streams[i]->group->AddMember(&sinks[i]), STATUS_SUCCESS);
    }
    // The multitrack interrupt stays masked: the test calls the routine itself.
    ASSERT_EQ(ControllerByte(Board(), CTRL_INT_MASK) & CTRL_INT_MULTITRACK, CTRL_INT_MULTITRACK);

    // Read from the rows: one source is served per call, with multichannel 0x01 before S/PDIF
    // playback 0x80, except that with S/PDIF output on, 0x80 is cleared along with 0x01. Record
    // 0x02 comes before 0x04. 0x02 is always counted but notifies capture only while recording
    // runs.
    const struct {
        const char* what;
        uint8_t pending;
        BOOLEAN spdifOut;
        BOOLEAN recordRunning;
        NTSTATUS status;
        uint8_t left;                 // still pending in M+0x00
        std::vector<int> notified;    // by multichannel, AC-3, capture
        ULONG counted;                // record interrupts counted
    } cases[] = {
        {"multichannel acknowledges the S/PDIF companion", 0x81, TRUE, FALSE, STATUS_SUCCESS, 0, {1, 0, 0}, 0},
        {"multichannel before S/PDIF playback", 0x81, FALSE, FALSE, STATUS_SUCCESS, 0x80, {1, 0, 0}, 0},
        {"S/PDIF playback before the unused channels", 0x90, FALSE, FALSE, STATUS_SUCCESS, 0x10, {0, 1, 0}, 0},
        {"an unused channel", 0x20, FALSE, FALSE, STATUS_SUCCESS, 0, {0, 0, 1}, 0},
        {"record beside playback", 0x03, FALSE, TRUE, STATUS_SUCCESS, 0, {1, 0, 1}, 1},
        {"record without a running stream is only counted", 0x02, FALSE, FALSE, STATUS_SUCCESS, 0, {0, 0, 0}, 1},
        {"record before S/PDIF-input record", 0x06, FALSE, TRUE, STATUS_SUCCESS, 0x04, {0, 0, 1}, 1},
        {"a FIFO error alone is not claimed", 0x08, FALSE, FALSE, STATUS_UNSUCCESSFUL, 0, {0, 0, 0}, 0},
        {"FIFO error beside record", 0x0A, FALSE, TRUE, STATUS_SUCCESS, 0, {0, 0, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hardware().spdifOutEnabled = c.spdifOut;
        Hardware().recordRunning = c.recordRunning;
        Hardware().interruptCount = 0;
        for (CountingSink& sink : sinks) {
            sink.services = 0;
        }
        // The FIFO error is raised through its own register rather than as a pending bit; on its
        // own it leaves the interrupt unclaimed.
        if (c.pending & DMA_FIFO_ERROR) {
            Board().RaiseFifoError(0x01);
        }
        Board().RaiseInterrupt(c.pending & ~DMA_FIFO_ERROR);

        EXPECT_EQ(CMiniportWave::InterruptServiceRoutine(nullptr, &Miniport()), c.status);
        // Notifications come from the queued DPC, so DPCs are flushed before the sinks are
        // counted.
        KeFlushQueuedDpcs();
        EXPECT_EQ(MultitrackByte(Board(), MT_INT_STATUS), c.left);
        EXPECT_EQ(ControllerByte(Board(), CTRL_INT_STATUS), 0u) << "the controller is acknowledged";
        EXPECT_EQ(MultitrackByte(Board(), MT_FIFO_ERROR), 0u);
        EXPECT_EQ(Hardware().interruptCount, c.counted);
        EXPECT_EQ((std::vector<int>{sinks[0].services, sinks[1].services, sinks[2].services}), c.notified);
        // Writing 0xFF clears whatever the case left pending, so the next case starts with only
        // its own bits.
        Board().Write(M, MT_INT_STATUS, 1, 0xFF);
    }

    // Nothing shown by the controller: not this card's interrupt, nothing touched.
    Board().RaiseInterrupt(DMA_MULTICHANNEL_PLAY);
    // Clearing the controller status first leaves it showing nothing, the same write the per-case
    // acknowledgement check relies on.
    Board().Write(C, CTRL_INT_STATUS, 1, CTRL_INT_MULTITRACK);
    EXPECT_EQ(CMiniportWave::InterruptServiceRoutine(nullptr, &Miniport()), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(MultitrackByte(Board(), MT_INT_STATUS), DMA_MULTICHANNEL_PLAY);

    // The sinks leave the groups while the streams still exist, so no group keeps the address of a
    // stack object.
    for (int i = 0; i < 3; ++i) {
        streams[i]->group->RemoveMember(&sinks[i]);
    }
}

TEST_F(WaveStreamTest, InAsioModeTheRecordPeriodCompletesTheNotification)
{
    PFILE_OBJECT file = nullptr;
    // An ASIO wait on the control device, completed through the callback into the promise; it must
    // still be pending before the interrupt.
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file), STATUS_SUCCESS);
    std::promise<kernel::IoResult> done;
    std::future<kernel::IoResult> result = done.get_future();
    kernel::DeviceIoControlAsync(file, ICEAPI_ASIO_WAIT_NOTIFY, nullptr, 0, nullptr, 0,
                                 [&done](const kernel::IoResult& r) { done.set_value(r); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // With ASIO active, a record interrupt completes the wait from the DPC, so the result is ready
    // only after the flush.
    Hardware().asioActive = TRUE;
    Board().RaiseInterrupt(DMA_RECORD);
    EXPECT_EQ(CMiniportWave::InterruptServiceRoutine(nullptr, &Miniport()), STATUS_SUCCESS);
    KeFlushQueuedDpcs();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(result.get().status, STATUS_SUCCESS);
    Hardware().asioActive = FALSE;
    EXPECT_EQ(kernel::CloseDevice(file), STATUS_SUCCESS);
}

// ---- Silence and power ----------------------------------------------------------------------

TEST_F(WaveStreamTest, SilenceZeroesTheHardwareFramesAndTheirSpdifCopy)
{
    Hardware().SetSpdifConfig(SPDIF_OUT_ON);
    ASSERT_EQ(SetSpeakers(0x3F), STATUS_SUCCESS);
    const auto opened = Open(0, PcmFormat(6, 16, 48000));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    constexpr ULONG FRAMES = 32;
    // Each 16-bit 0x7FFF lands in the top half of its 32-bit hardware word as 0x7FFF0000, and the
    // front pair is also copied into the S/PDIF buffer.
    const std::vector<USHORT> loud(FRAMES * 6, 0x7FFF);
    opened->channel->CopyTo(opened->At(0), const_cast<USHORT*>(loud.data()), FRAMES * 12);

    // Offsets and lengths are client bytes, 12 per six-channel 16-bit frame.
    opened->stream->Silence(opened->At(10 * 12), 5 * 12); // frames 10 to 14
    const auto* words = static_cast<const ULONG*>(opened->channel->SystemAddress());
    const auto* spdif = static_cast<const ULONG*>(Miniport().GetDmaChannel(1)->SystemAddress());
    for (ULONG frame = 0; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        const ULONG expected = frame >= 10 && frame < 15 ? 0 : 0x7FFF0000;
        for (ULONG word = 0; word < 6; ++word) {
            ASSERT_EQ(words[frame * 6 + word], expected);
        }
        // The S/PDIF buffer holds two words per frame, at indexes frame × 2 and frame × 2 + 1.
        ASSERT_EQ(spdif[frame * 2], expected);
        ASSERT_EQ(spdif[frame * 2 + 1], expected);
    }
}

TEST_F(WaveStreamTest, PowerDownKeepsStreamsAndPowerUpRestartsTheRunningOnes)
{
    ASSERT_EQ(SetSpeakers(0x03), STATUS_SUCCESS);
    const auto opened = Open(0, PcmFormat(2, 16, 48000));
    ASSERT_EQ(opened->status, STATUS_SUCCESS);
    ULONG frameSize = 0;
    opened->stream->SetNotificationFreq(10, &frameSize); // 480 words: 240 frames
    Run(opened->stream);

    POWER_STATE state = {};
    state.DeviceState = PowerDeviceD3;
    // D3 is only noted; the engine keeps running while the stream stays in RUN.
    Miniport().PowerChangeNotify(state);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & DMA_MULTICHANNEL_PLAY, DMA_MULTICHANNEL_PLAY)
        << "a power-down stops nothing by itself";
    // Disconnected: a period's interrupt stays pending.
    ASSERT_EQ(Board().AdvanceFrames(240), 240u);
    EXPECT_EQ(MultitrackByte(Board(), MT_INT_STATUS) & DMA_MULTICHANNEL_PLAY, DMA_MULTICHANNEL_PLAY);
    Board().Write(M, MT_INT_STATUS, 1, 0xFF);
    Board().Write(C, CTRL_INT_STATUS, 1, CTRL_INT_MULTITRACK);

    // As after a power loss: the engine stopped and its registers are gone.
    Board().Write(M, MT_DMA_START, 1, 0);
    Board().Write(M, MT_PLAY_ADDRESS, 4, 0);
    state.DeviceState = PowerDeviceD0;
    Miniport().PowerChangeNotify(state);
    EXPECT_EQ(Register(M, MT_PLAY_ADDRESS, 4), opened->channel->PhysicalAddress().u.LowPart);
    EXPECT_EQ(Register(M, MT_PLAY_PERIOD, 2), 480u - 1) << "the period the port asked for";
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & DMA_MULTICHANNEL_PLAY, DMA_MULTICHANNEL_PLAY);
    ASSERT_EQ(Board().AdvanceFrames(240), 240u);
    EXPECT_EQ(MultitrackByte(Board(), MT_INT_STATUS), 0u) << "connected again: the routine acknowledged it";
}

// ---- ASIO limits ------------------------------------------------------------------------------

TEST_F(WaveStreamTest, AsioLimitsFollowTheDmaBuffers)
{
    PFILE_OBJECT file = nullptr;
    ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file), STATUS_SUCCESS);
    // Each reply is prefilled with 0xCD so that any entry the driver leaves unwritten shows up.
    const auto ask = [&](ULONG code, ULONG outLength) {
        std::vector<ULONG> reply(outLength / sizeof(ULONG), 0xCDCDCDCD);
        EXPECT_EQ(kernel::DeviceIoControl(file, code, nullptr, 0, reply.data(), outLength).status, STATUS_SUCCESS);
        return reply;
    };
    EXPECT_EQ(ask(ICEAPI_ASIO_GET_MAX_BLOCKSIZE, 4)[0], 768u);
    EXPECT_EQ(ask(ICEAPI_ASIO_GET_LATENCY, 4)[0], 512u);
    // The 48-byte reply holds twelve entries: four latencies, then zeros the driver wrote over the
    // fill.
    EXPECT_EQ(ask(ICEAPI_ASIO_GET_LATENCY_LIST, 48),
              (std::vector<ULONG>{192, 256, 336, 512, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kernel::CloseDevice(file), STATUS_SUCCESS);
}

// ---- Real audio ---------------------------------------------------------------------------------

// Little-endian client bytes of a signed sample of `bits` bits (8-bit samples are
// unsigned around 128).
void AppendSample(std::vector<UCHAR>& bytes, int32_t sample, unsigned bits)
{
    // 8-bit samples are offset by 128, so −1 becomes 0x7F. Other widths write the low bits / 8
    // bytes of the two's-complement value, low byte first.
    const uint32_t value = bits == 8 ? uint32_t(sample + 128) : uint32_t(sample);
    for (unsigned i = 0; i < bits / 8; ++i) {
        bytes.push_back(UCHAR(value >> (8 * i)));
    }
}

// A distinct sample per frame and channel that uses the sample's top bit too.
int32_t TestSample(unsigned frame, unsigned channel, unsigned bits)
{
    // magnitude stays below top, and an odd frame + channel subtracts top, giving a negative value
    // with the sign bit set. At 16 bits, frame 0 channel 0 gives 0x0101 = 257, and channel 1 gives
    // 0x0C0C = 3084 − 32768 = −29684.
    const int64_t top = int64_t(1) << (bits - 1);
    const int64_t magnitude = int64_t((frame * 37 + channel * 11 + 1) * 0x01010101ull % uint64_t(top));
    return int32_t((frame + channel) % 2 ? magnitude - top : magnitude);
}

TEST_F(WaveStreamTest, PlaybackReachesTheDacInHardwareOrder)
{
    constexpr unsigned FRAMES = 64;
    const struct {
        USHORT channels;
        USHORT bits;
        ULONG speakers;
        bool spdifOut;
        // From six channels up, client channels 2 and 3 land in DAC words 4 and 5, and channels 4
        // and 5 land in words 2 and 3.
        std::vector<unsigned> words; // DAC word of each client channel
    } cases[] = {
        {2, 16, 0x03, false, {0, 1}},
        {1, 16, 0x03, false, {0}},
        {2, 8, 0x03, false, {0, 1}},
        {4, 24, 0x33, false, {0, 1, 2, 3}},
        {6, 16, 0x3F, true, {0, 1, 4, 5, 2, 3}},
        {8, 32, 0xFF, true, {0, 1, 4, 5, 2, 3, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        Hardware().SetSpdifConfig(c.spdifOut ? SPDIF_OUT_ON : 0);
        ASSERT_EQ(SetSpeakers(c.speakers), STATUS_SUCCESS);
        const auto opened = Open(0, PcmFormat(c.channels, c.bits, 48000));
        ASSERT_EQ(opened->status, STATUS_SUCCESS);
        ULONG frameSize = 0;
        opened->stream->SetNotificationFreq(10, &frameSize);

        std::vector<UCHAR> client;
        for (unsigned frame = 0; frame < FRAMES; ++frame) {
            for (unsigned channel = 0; channel < c.channels; ++channel) {
                AppendSample(client, TestSample(frame, channel, c.bits), c.bits);
            }
        }
        opened->channel->CopyTo(opened->At(0), client.data(), ULONG(client.size()));
        // Taking the outputs now discards what earlier cases left captured, so only this run is
        // compared.
        Board().TakeDacOutput();
        Board().TakeSpdifOutput();
        Run(opened->stream);
        ASSERT_EQ(Board().AdvanceFrames(FRAMES), FRAMES);
        EXPECT_EQ(opened->stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);

        const sim::CapturedAudio dac = Board().TakeDacOutput();
        const sim::CapturedAudio spdif = Board().TakeSpdifOutput();
        ASSERT_GE(dac.Frames(), FRAMES);
        const auto hardwareWord = [&](unsigned frame, unsigned channel) {
            // A hardware word carries the sample in its top bits, so a 16-bit 257 becomes
            // 0x01010000. For 8 bits the signed sample is expected, so the 128 offset must be
            // undone.
            return uint32_t(TestSample(frame, channel, c.bits)) << (32 - c.bits);
        };
        for (unsigned frame = 0; frame < FRAMES; ++frame) {
            SCOPED_TRACE(frame);
            for (unsigned channel = 0; channel < c.channels; ++channel) {
                ASSERT_EQ(dac.channels[c.words[channel]][frame], hardwareWord(frame, channel)) << channel;
            }
            if (c.channels == 1) {
                ASSERT_EQ(dac.channels[1][frame], hardwareWord(frame, 0)) << "mono on both front channels";
            }
            if (c.spdifOut) {
                ASSERT_GE(spdif.Frames(), FRAMES);
                // S/PDIF output carries client channels 0 and 1.
                ASSERT_EQ(spdif.channels[0][frame], hardwareWord(frame, 0));
                ASSERT_EQ(spdif.channels[1][frame], hardwareWord(frame, 1));
            }
        }
    }
}

TEST_F(WaveStreamTest, CaptureRecordsTheAdcInput)
{
    const std::vector<sim::StereoFrame> input = {
        {0x40000000, 0x20000000}, {0x12345600, 0x87654300}, {0xFFFFFF00, 0x00000100},
        {0x7FFFFF00, 0x80000000}, {0x80000100, 0x80000100}, {0x00ABCD00, 0xFF123400},
    };
    const unsigned frames = unsigned(input.size());
    const struct {
        USHORT channels;
        USHORT bits;
    } cases[] = {{2, 16}, {2, 24}, {2, 32}, {2, 8}, {1, 16}, {1, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
        Board().SetAdcInput(sim::SignalSource::Samples(input, false));
        const auto opened = Open(2, PcmFormat(c.channels, c.bits, 48000));
        ASSERT_EQ(opened->status, STATUS_SUCCESS);
        Run(opened->stream);
        ASSERT_EQ(Board().AdvanceFrames(frames), frames);
        EXPECT_EQ(opened->stream->SetState(KSSTATE_STOP), STATUS_SUCCESS);

        std::vector<UCHAR> expected;
        for (const sim::StereoFrame& frame : input) {
            const auto put = [&](uint32_t word) {
                // The expected client sample is the word's top bits: 0x12345600 at 24 bits gives
                // 0x123456. At 8 bits, 0x40000000 gives 0x40, written as 0xC0 after the 128
                // offset.
                AppendSample(expected, int32_t(word >> (32 - c.bits)), c.bits);
            };
            if (c.channels == 2) {
                put(frame.left);
                put(frame.right);
            } else {
                // Each side is halved as a signed value before adding, so the sum stays within 32
                // bits: 0x40000000 and 0x20000000 give 0x30000000.
                put(uint32_t(int32_t(frame.left) / 2 + int32_t(frame.right) / 2));
            }
        }
        // The 0xCD prefill exposes any byte the stream did not write.
        std::vector<UCHAR> recorded(expected.size(), 0xCD);
        opened->channel->CopyFrom(recorded.data(), opened->At(0), ULONG(recorded.size()));
        EXPECT_EQ(recorded, expected);
    }
}

} // namespace
} // namespace krv5test
