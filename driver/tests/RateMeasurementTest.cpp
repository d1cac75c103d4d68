// Rate measurement of the S/PDIF input: the record-channel windows as the board
// saw them, the calibration against the internal clock and the three-of-four vote.
//
// The board's sample clock runs the record channel for each window: a window's
// worth of time at the clock of the moment (the S/PDIF input's rate while it is
// the master), or an exact number of frames. The interrupt routine that counts the
// record interrupts belongs to the wave miniport; the test's listener does its part.
#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Clock.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krv5test {
namespace {

constexpr ULONG MEMORY_BASE = 0x00100000;
constexpr ULONG MEMORY_BYTES = 0x00010000;
constexpr ULONG BUFFER_BYTES = 4096; // the miniport's record buffer
constexpr ULONG BUFFER_ADDRESS = MEMORY_BASE;
constexpr ULONG STREAM_BYTES = 8192; // a record stream's buffer of its own
constexpr ULONG STREAM_ADDRESS = MEMORY_BASE + 0x8000;
constexpr ULONG STREAM_SLOT = 2;     // the record stream's DMA slot
constexpr ULONG PLAY_BYTES = 8192;   // a playback stream's buffer
constexpr ULONG PLAY_ADDRESS = MEMORY_BASE + 0x4000;
constexpr ULONG PLAY_SLOT = 0;       // the multichannel playback slot

constexpr ULONG CALIBRATION_FRAMES = 11025; // 250 ms at 44.1 kHz
constexpr std::chrono::milliseconds WINDOW{250};

// Where the record channel writes; what it writes is not looked at.
class RecordMemory final : public sim::BusMemory {
public:
    bool Read(uint32_t address, void* to, size_t bytes) override
    {
        if (!Inside(address, bytes)) {
            return false;
        }
        std::memset(to, 0, bytes);
        return true;
    }
    bool Write(uint32_t address, const void*, size_t bytes) override { return Inside(address, bytes); }

private:
    static bool Inside(uint32_t address, size_t bytes)
    {
        return address >= MEMORY_BASE && address - MEMORY_BASE + bytes <= MEMORY_BYTES;
    }
};

struct ExpectedWrite {
    sim::Block block;
    uint32_t offset;
    unsigned width;
    uint32_t value;
};

constexpr sim::Block C = sim::Block::Controller;
constexpr sim::Block M = sim::Block::Multitrack;

void ExpectWrites(const std::vector<sim::PortAccess>& writes, const std::vector<ExpectedWrite>& expected)
{
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(writes[i].block, expected[i].block);
        EXPECT_EQ(writes[i].offset, expected[i].offset);
        EXPECT_EQ(writes[i].width, expected[i].width);
        EXPECT_EQ(writes[i].value, expected[i].value);
    }
}

class RateMeasurementTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
        Board().ConnectBusMemory(std::make_shared<RecordMemory>());
        // The record part of the interrupt routine: count, then acknowledge.
        Board().SetInterruptListener([this] {
            const uint32_t status = Board().Read(M, MT_INT_STATUS, 1);
            if (status & DMA_RECORD) {
                ++Hardware().interruptCount;
            }
            Board().Write(M, MT_INT_STATUS, 1, status);
            Board().Write(C, CTRL_INT_STATUS, 1, CTRL_INT_MULTITRACK);
        });
    }

    void TearDown() override
    {
        Board().SetInterruptListener({});
        EXPECT_EQ(Board().DmaFaultCount(), 0u) << "the record channel ran on the buffers it was given";
    }

    // A window in which the record channel moves exactly `frames` frames.
    void Window(ULONG frames)
    {
        Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS);
        EXPECT_EQ(Board().AdvanceFrames(frames), frames);
        Hardware().CloseRateWindow();
    }

    // A window of the system thread's cycle at the board's clock.
    void TimedWindow()
    {
        Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS);
        Board().AdvanceTime(WINDOW);
        Hardware().CloseRateWindow();
    }

    // A window the thread closes `length` after it opened it, by the kernel clock,
    // the board's clock running alongside. The kernel clock stays put (moving it would
    // wake the card's own thread), the window's opening is moved back instead.
    void WindowOfLength(std::chrono::milliseconds length)
    {
        Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS);
        Hardware().windowOpenedAt = KeQueryInterruptTime() - ULONGLONG(length.count()) * kernel::kTicksPerMillisecond;
        Board().AdvanceTime(length);
        Hardware().CloseRateWindow();
    }

    // Windows with the S/PDIF input at these rates (0: no signal).
    void WindowsAt(std::initializer_list<ULONG> rates)
    {
        for (const ULONG hz : rates) {
            Board().SetSpdifInputRate(hz);
            TimedWindow();
        }
    }

    // Ten windows on the internal clock at 44.1 kHz, then the S/PDIF input as the
    // clock master: the factor is 204.
    void Calibrate()
    {
        for (ULONG window = 0; window < 10; ++window) {
            TimedWindow();
        }
        ASSERT_FALSE(Hardware().calibrating);
        ASSERT_EQ(Hardware().calibrationFactor, 204u);
        Hardware().SetClockSource(1);
    }

    // What a record stream does to the channel: its DMA reset programs its buffer
    // and clears the start bit, then it starts the channel as slot 2.
    void StartRecordStream()
    {
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_REC_ADDRESS, STREAM_ADDRESS, 4);
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_REC_LENGTH, STREAM_BYTES / 4 - 1, 2);
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_REC_PERIOD, STREAM_BYTES / 8 - 1, 2);
        const ULONG started = Hardware().ReadRegister(MULTITRACK_BLOCK, MT_DMA_START, 1);
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_DMA_START, started & ~DMA_RECORD, 1);
        Hardware().recordBufferBytes = STREAM_BYTES;
        Hardware().StartDma(DMA_RECORD, DMA_NO_PARTNER, STREAM_SLOT, FALSE);
        ASSERT_TRUE(Hardware().recordRunning);
    }

    void StopRecordStream() { Hardware().StopDma(DMA_RECORD, DMA_NO_PARTNER, STREAM_SLOT); }

    // What a playback stream does when it runs: asks for its rate, then starts.
    void StartPlaybackStream(ULONG hz)
    {
        Hardware().SetSampleRate(hz);
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_PLAY_ADDRESS, PLAY_ADDRESS, 4);
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_PLAY_LENGTH, PLAY_BYTES / 4 - 1, 2);
        Hardware().WriteRegister(MULTITRACK_BLOCK, MT_PLAY_PERIOD, PLAY_BYTES / 8 - 1, 2);
        Hardware().StartDma(DMA_MULTICHANNEL_PLAY, DMA_NO_PARTNER, PLAY_SLOT, FALSE);
        ASSERT_TRUE(Hardware().playbackRunning);
    }

    // ... and when it stops: gives the clock back to the card's default rate.
    void StopPlaybackStream()
    {
        Hardware().StopDma(DMA_MULTICHANNEL_PLAY, DMA_NO_PARTNER, PLAY_SLOT);
        Hardware().SetSampleRate(Hardware().defaultRate);
    }

    std::vector<sim::PortAccess> WritesDuring(const std::function<void()>& action)
    {
        Board().RecordAccesses(true);
        action();
        Board().RecordAccesses(false);
        return Writes(Board().TakeAccessLog());
    }

    std::vector<uint32_t> RateCodeWrites(const std::vector<sim::PortAccess>& writes)
    {
        std::vector<uint32_t> codes;
        for (const sim::PortAccess& write : writes) {
            if (write.block == M && write.offset == MT_RATE) {
                codes.push_back(write.value);
            }
        }
        return codes;
    }
};

TEST_F(RateMeasurementTest, NothingIsMeasuredWithoutTheWaveMiniport)
{
    // As between the adapter's start and the wave miniport's.
    PADAPTERCOMMON adapter = g_Adapters.entries[0];
    CMiniportWave* miniport = adapter->GetWaveMiniport();
    adapter->SetWaveMiniport(nullptr);
    const struct {
        ULONG clockSource;
        BOOLEAN calibrating;
    } cases[] = {{1, TRUE}, {1, FALSE}, {0, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clockSource);
        Hardware().clockSource = c.clockSource;
        Hardware().calibrating = c.calibrating;
        Hardware().externalRate = 48000;

        Board().RecordAccesses(true);
        Hardware().PollExternalClock(1);
        Hardware().PollExternalClock(0);
        Board().RecordAccesses(false);

        EXPECT_TRUE(Board().TakeAccessLog().empty());
        EXPECT_EQ(Hardware().externalRate, 48000u);
        EXPECT_FALSE(Hardware().measuring);
    }
    adapter->SetWaveMiniport(miniport);
}

TEST_F(RateMeasurementTest, AWindowRunsTheRecordChannelOnTheMiniportsBuffer)
{
    const std::vector<ExpectedWrite> channelStart = {
        {M, 0x20, 4, BUFFER_ADDRESS},   {M, 0x24, 2, BUFFER_BYTES / 4 - 1}, {M, 0x26, 2, BUFFER_BYTES / 8 - 1},
        {C, 0x01, 1, 0xFE & ~0x10},     {M, 0x03, 1, 0xFD},                 {M, 0x18, 1, 0x02},
    };
    const std::vector<ExpectedWrite> channelStop = {
        {M, 0x18, 1, 0x00},
        {M, 0x03, 1, 0xFF},
        {C, 0x01, 1, 0xFE},
    };

    // The first window also forces 44.1 kHz for the calibration.
    std::vector<ExpectedWrite> firstOpen = {{M, 0x01, 1, 8}};
    firstOpen.insert(firstOpen.end(), channelStart.begin(), channelStart.end());
    ExpectWrites(WritesDuring([&] { Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS); }), firstOpen);
    EXPECT_TRUE(Hardware().measuring);
    EXPECT_FALSE(Hardware().recordRunning) << "the window's channel is not a stream";
    Board().AdvanceTime(WINDOW);
    EXPECT_EQ(Hardware().interruptCount, CALIBRATION_FRAMES / (BUFFER_BYTES / 16)) << "one per half buffer";
    ExpectWrites(WritesDuring([&] { Hardware().CloseRateWindow(); }), channelStop);
    EXPECT_FALSE(Hardware().measuring);

    for (ULONG window = 1; window < 10; ++window) {
        TimedWindow();
    }
    ExpectWrites(WritesDuring([&] { Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS); }), channelStart);
    Board().AdvanceTime(WINDOW);
    ExpectWrites(WritesDuring([&] { Hardware().CloseRateWindow(); }), channelStop);

    EXPECT_TRUE(WritesDuring([&] { Hardware().CloseRateWindow(); }).empty()) << "no window open";
}

TEST_F(RateMeasurementTest, CalibrationRunsAtFortyFourKilohertzThenRestoresTheRateCode)
{
    const struct {
        const char* name;
        ULONG clockSource;
        ULONG rate;
        uint8_t savedCode;
    } cases[] = {
        {"internal clock at 48 kHz", 0, 48000, 0x00},
        {"S/PDIF input as master", 1, 44100, 0x18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Hardware().SetSampleRate(c.rate), STATUS_SUCCESS);
        Hardware().SetClockSource(c.clockSource);
        Hardware().calibrating = TRUE;
        Hardware().sampleIndex = 0;
        ASSERT_EQ(MultitrackByte(Board(), MT_RATE), c.savedCode);

        std::vector<uint32_t> codes = RateCodeWrites(WritesDuring([&] { TimedWindow(); }));
        EXPECT_EQ(codes, std::vector<uint32_t>{8});
        for (ULONG window = 1; window < 9; ++window) {
            EXPECT_TRUE(RateCodeWrites(WritesDuring([&] { TimedWindow(); })).empty()) << window;
        }
        EXPECT_EQ(MultitrackByte(Board(), MT_RATE), 8);
        EXPECT_EQ(Board().SampleRate(), 44100u);

        codes = RateCodeWrites(WritesDuring([&] { TimedWindow(); }));
        EXPECT_EQ(codes, std::vector<uint32_t>{c.savedCode}) << "written back after the tenth window";
        EXPECT_FALSE(Hardware().calibrating);
        EXPECT_EQ(Hardware().currentRate, c.rate);

        EXPECT_TRUE(RateCodeWrites(WritesDuring([&] { TimedWindow(); })).empty());
        Hardware().SetClockSource(0);
    }
}

TEST_F(RateMeasurementTest, TheCalibrationAverageSetsTheFactor)
{
    const struct {
        const char* name;
        std::vector<ULONG> frames;
        ULONG factor;
    } cases[] = {
        // 10 x 220 500 Hz read with the initial factor.
        {"steady 44.1 kHz windows", std::vector<ULONG>(10, CALIBRATION_FRAMES), 204},
        {"outliers are left out",
         {11025, 5000, 11025, 11025, 5000, 11025, 11025, 5000, 11025, 11025},
         204},
        // Neither half lies outside more than five samples: 230 250 on average.
        {"two halves both count", {11025, 12000, 11025, 12000, 11025, 12000, 11025, 12000, 11025, 12000}, 195},
        // 222 500 lies within 1 % of 220 500 and of 224 600, but once the three
        // 220 500 are marked they count against it; in the end every sample is out.
        {"earlier marks count against later samples",
         {11025, 11025, 11025, 11125, 11230, 11230, 11230, 10000, 10000, 10000},
         1000},
        {"no frames: the factor stays", std::vector<ULONG>(10, 0), 1000},
        {"an average of 10 000 is too low", std::vector<ULONG>(10, 500), 1000},
        {"an average of 10 020 is enough", std::vector<ULONG>(10, 501), 44982000 / 10020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hardware().calibrating = TRUE;
        Hardware().sampleIndex = 0;
        Hardware().calibrationFactor = 1000;
        for (const ULONG frames : c.frames) {
            Window(frames);
        }
        EXPECT_FALSE(Hardware().calibrating);
        EXPECT_EQ(Hardware().calibrationFactor, c.factor);
    }
}

TEST_F(RateMeasurementTest, ThreeOfFourWindowsAgreeingSetTheExternalRate)
{
    constexpr ULONG PREVIOUS_EXTERNAL = 22050;
    constexpr ULONG PREVIOUS_CURRENT = 44100;
    constexpr ULONG SILENT = 0;
    constexpr ULONG UNKNOWN = 60000; // matches no standard rate
    constexpr ULONG WEAK = 4000;     // reads 4080, no signal

    const struct {
        const char* name;
        std::initializer_list<ULONG> rates;
        ULONG externalRate;
        ULONG currentRate;
    } cases[] = {
        {"four agree", {48000, 48000, 48000, 48000}, 48000, 48000},
        {"the first disagrees", {44100, 48000, 48000, 48000}, 48000, 48000},
        {"one in the middle disagrees", {96000, 96000, 32000, 96000}, 96000, 96000},
        {"88.2 kHz", {88200, 88200, 88200, 88200}, 88200, 88200},
        {"22.05 kHz", {22050, 22050, 16000, 22050}, 22050, 22050},
        {"a silent input", {SILENT, SILENT, SILENT, SILENT}, 1, PREVIOUS_CURRENT},
        {"a weak signal is silence", {SILENT, WEAK, SILENT, 48000}, 1, PREVIOUS_CURRENT},
        {"an unknown rate", {UNKNOWN, UNKNOWN, 48000, UNKNOWN}, 0, PREVIOUS_CURRENT},
        {"four different readings", {48000, 44100, 32000, 96000}, PREVIOUS_EXTERNAL, PREVIOUS_CURRENT},
        {"two against two", {48000, 48000, 44100, 44100}, PREVIOUS_EXTERNAL, PREVIOUS_CURRENT},
    };
    Calibrate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hardware().externalRate = PREVIOUS_EXTERNAL;
        Hardware().currentRate = PREVIOUS_CURRENT;

        WindowsAt(c.rates);

        EXPECT_EQ(Hardware().externalRate, c.externalRate);
        EXPECT_EQ(Hardware().currentRate, c.currentRate);
        EXPECT_EQ(MultitrackByte(Board(), MT_RATE), MT_RATE_SPDIF_MASTER | 8) << "the vote programs no rate";
    }
}

// The S/PDIF input made the clock master while the calibration runs: the rate code
// written back at its end keeps the master bit, so the card follows the input.
TEST_F(RateMeasurementTest, AClockSourceChosenDuringCalibrationSurvivesItsEnd)
{
    for (ULONG window = 0; window < 5; ++window) {
        TimedWindow();
    }
    ASSERT_TRUE(Hardware().calibrating);
    Board().SetSpdifInputRate(44100);  // the windows left still run at the calibration's rate
    Hardware().SetClockSource(1);
    for (ULONG window = 5; window < 10; ++window) {
        TimedWindow();
    }
    ASSERT_FALSE(Hardware().calibrating);
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE) & MT_RATE_SPDIF_MASTER, MT_RATE_SPDIF_MASTER);
    Board().SetSpdifInputRate(48000);
    WindowsAt({48000, 48000, 48000, 48000});
    EXPECT_EQ(Hardware().externalRate, 48000u);
}

// The thread wakes late by an amount that changes with the machine's load: a
// calibration under load and measurements at rest (or the other way round) still
// read the input's rate, because each window counts for the time it really lasted.
TEST_F(RateMeasurementTest, WindowsLongerOrShorterThanTheCycleReadTheSameRate)
{
    using std::chrono::milliseconds;
    for (ULONG window = 0; window < 10; ++window) {
        WindowOfLength(milliseconds(window % 2 ? 275 : 265));
    }
    ASSERT_FALSE(Hardware().calibrating);
    EXPECT_EQ(Hardware().calibrationFactor, 204u) << "the late wake-ups are not taken for a slow clock";
    Hardware().SetClockSource(1);

    const struct {
        ULONG hz;
        milliseconds length;
    } cases[] = {{48000, milliseconds(250)}, {44100, milliseconds(251)}, {32000, milliseconds(290)},
                 {96000, milliseconds(262)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        Board().SetSpdifInputRate(c.hz);
        for (ULONG window = 0; window < 4; ++window) {
            WindowOfLength(c.length);
        }
        EXPECT_EQ(Hardware().externalRate, c.hz);
    }
}

TEST_F(RateMeasurementTest, AWindowInWhichARecordStreamStartsOrStopsIsDiscarded)
{
    const struct {
        const char* name;
        bool streamAtOpen;
        bool streamAtClose;
    } cases[] = {{"a stream starts", false, true}, {"a stream stops", true, false}};
    Calibrate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hardware().externalRate = 0;
        WindowsAt({48000, 48000, 48000});

        if (c.streamAtOpen) {
            StartRecordStream();
        }
        Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS);
        Board().AdvanceTime(WINDOW);
        if (c.streamAtClose) {
            StartRecordStream();
        } else {
            StopRecordStream();
        }
        Hardware().CloseRateWindow();
        EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & DMA_RECORD, c.streamAtClose ? DMA_RECORD : 0u)
            << "a running stream keeps its channel";
        EXPECT_EQ(Hardware().externalRate, 0u) << "only three windows counted";

        if (c.streamAtClose) {
            StopRecordStream();
        }
        WindowsAt({48000});
        EXPECT_EQ(Hardware().externalRate, 48000u);
    }
}

// A sound played while the factor is calibrated (a log-on sound just after the
// driver starts) runs at its own rate, never at the calibration's, and the
// calibration counts only windows that ran at 44.1 kHz with no stream.
TEST_F(RateMeasurementTest, AStreamOrRateChangeDuringCalibrationLeavesTheFactorRight)
{
    constexpr uint8_t RATE_CODE_48K = 0;
    constexpr uint8_t RATE_CODE_32K = 4;
    constexpr uint8_t RATE_CODE_44K = 8;
    const struct {
        const char* name;
        std::function<void()> start;
        std::function<void()> stop;
        uint8_t codeWhileRunning;
        uint8_t codeAfterCalibration;
    } cases[] = {
        {"a 48 kHz playback", [this] { StartPlaybackStream(48000); }, [this] { StopPlaybackStream(); },
         RATE_CODE_48K, RATE_CODE_44K},
        {"a record stream at the card's rate", [this] { StartRecordStream(); }, [this] { StopRecordStream(); },
         RATE_CODE_44K, RATE_CODE_44K},
        {"a playback whose rate the lock refuses",
         [this] {
             Hardware().rateLocked = TRUE;
             StartPlaybackStream(48000);
         },
         [this] {
             StopPlaybackStream();
             Hardware().rateLocked = FALSE;
         },
         RATE_CODE_44K, RATE_CODE_44K},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Hardware().SetSampleRate(44100), STATUS_SUCCESS);
        Hardware().calibrating = TRUE;
        Hardware().sampleIndex = 0;
        Hardware().calibrationFactor = 1000;
        for (ULONG window = 0; window < 3; ++window) {
            TimedWindow();
        }

        // The stream starts in the middle of the fourth window and runs for a few.
        Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS);
        Board().AdvanceTime(WINDOW / 2);
        c.start();
        EXPECT_EQ(MultitrackByte(Board(), MT_RATE), c.codeWhileRunning) << "the stream has the clock at once";
        Board().AdvanceTime(WINDOW / 2);
        Hardware().CloseRateWindow();
        for (ULONG window = 0; window < 8; ++window) {
            TimedWindow();
        }
        EXPECT_EQ(MultitrackByte(Board(), MT_RATE), c.codeWhileRunning) << "no window forced its clock";
        EXPECT_TRUE(Hardware().calibrating) << "only the three windows before the stream counted";
        c.stop();

        for (ULONG window = 3; window < 10; ++window) {
            TimedWindow();
        }
        EXPECT_FALSE(Hardware().calibrating);
        EXPECT_EQ(Hardware().calibrationFactor, 204u);
        EXPECT_EQ(MultitrackByte(Board(), MT_RATE), c.codeAfterCalibration);
    }

    SCOPED_TRACE("a rate set with no stream");
    Hardware().calibrating = TRUE;
    Hardware().sampleIndex = 0;
    Hardware().calibrationFactor = 1000;
    Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS);
    Board().AdvanceTime(WINDOW / 2);
    ASSERT_EQ(Hardware().SetSampleRate(32000), STATUS_SUCCESS);
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE), RATE_CODE_32K);
    Board().AdvanceTime(WINDOW / 2);
    Hardware().CloseRateWindow();
    EXPECT_EQ(Hardware().sampleIndex, 0u) << "the window is not counted";
    for (ULONG window = 0; window < 10; ++window) {
        TimedWindow();
    }
    EXPECT_FALSE(Hardware().calibrating);
    EXPECT_EQ(Hardware().calibrationFactor, 204u);
    EXPECT_EQ(MultitrackByte(Board(), MT_RATE), RATE_CODE_32K) << "the rate set outlives the calibration";
}

TEST_F(RateMeasurementTest, AWindowOverARunningRecordStreamCountsFromWhereTheStreamIs)
{
    Calibrate();
    Board().SetSpdifInputRate(48000);
    StartRecordStream();
    // Windows open anywhere in the stream's buffer, here 400 frames into a half.
    ASSERT_EQ(Board().AdvanceFrames(400), 400u);

    for (int window = 0; window < 4; ++window) {
        SCOPED_TRACE(window);
        EXPECT_TRUE(WritesDuring([&] { Hardware().OpenRateWindow(BUFFER_BYTES, BUFFER_ADDRESS); }).empty());
        EXPECT_EQ(Hardware().recordBufferBytes, STREAM_BYTES) << "the stream's buffer is measured";
        Board().AdvanceTime(WINDOW);
        EXPECT_TRUE(WritesDuring([&] { Hardware().CloseRateWindow(); }).empty());
    }
    EXPECT_EQ(Hardware().externalRate, 48000u);
    EXPECT_EQ(MultitrackByte(Board(), MT_DMA_START) & DMA_RECORD, DMA_RECORD);
}

} // namespace
} // namespace krv5test
