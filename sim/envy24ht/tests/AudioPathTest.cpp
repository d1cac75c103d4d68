/*
 * Tests the board's audio paths: what signal sources give and skip, how record engines write their
 * inputs to memory, where the DAC and S/PDIF outputs take their frames from, how captures cap what
 * they keep, and how peak meters follow and decay. Each test drives the board through register
 * writes and the DMA fixture's helpers. It then compares memory words, captured frames or meter
 * levels with values worked out from the inputs.
 */
#include "sim/envy24ht/tests/DmaFixture.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace sim::test {
namespace {

// Each word is tag | index << 8, then 1 for left or 2 for right, so every frame and channel can be
// told apart. Tag 0x10000000 at index 1 gives {0x10000101, 0x10000102}.
std::vector<StereoFrame> Frames(uint32_t tag, unsigned count)
{
    std::vector<StereoFrame> frames;
    for (unsigned i = 0; i < count; ++i) {
        frames.push_back({tag | i << 8 | 0x01, tag | i << 8 | 0x02});
    }
    return frames;
}

TEST(SignalSource, GivesSilenceTonesAndSamples)
{
    SignalSource silence;
    EXPECT_EQ(silence.Next(48000), StereoFrame{});

    struct Case {
        double amplitude;
        uint32_t peak;
    };
    // 12 kHz at 48 kHz steps a quarter cycle per frame, so the samples fall on phases 0, 1/4, 1/2,
    // 3/4 and 1. Full scale peaks at 0x7FFFFF00 because only 24 bits are significant; half scale
    // is exactly 0x40000000.
    for (const Case c : {Case{1.0, 0x7FFFFF00}, Case{0.5, 0x40000000}}) {
        SignalSource tone = SignalSource::Tone(12000, c.amplitude);  // four samples a cycle
        // Negating in 64 bits and then narrowing gives the two's-complement word of the negative
        // peak.
        const uint32_t expected[] = {0, c.peak, 0, uint32_t(-int64_t{c.peak}), 0};
        for (const uint32_t word : expected) {
            EXPECT_EQ(tone.Next(48000), (StereoFrame{word, word}));
        }
    }
    EXPECT_THROW(SignalSource::Tone(-1, 0.5), std::invalid_argument);
    EXPECT_THROW(SignalSource::Tone(440, 1.5), std::invalid_argument);

    const std::vector<StereoFrame> given = Frames(0x10000000, 2);
    SignalSource once = SignalSource::Samples(given, false);
    SignalSource looped = SignalSource::Samples(given, true);
    // Over five clocks, the unlooped source gives its two frames and then silence, while the
    // looped one alternates between them.
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(once.Next(48000), i < 2 ? given[i] : StereoFrame{});
        EXPECT_EQ(looped.Next(48000), given[i % 2]);
    }
}

// An idle board moves its inputs on in one go; what it skips must be what the
// sample clocks one by one would have taken.
TEST(SignalSource, SkippingFramesLeavesTheSourceWhereTakingThemWould)
{
    const std::vector<StereoFrame> given = Frames(0x30000000, 3);
    const struct {
        const char* what;
        SignalSource source;
    } cases[] = {
        {"a tone", SignalSource::Tone(440, 0.7)},
        {"looped frames", SignalSource::Samples(given, true)},
        {"frames played once", SignalSource::Samples(given, false)},
        {"silence", SignalSource::Silence()},
    };
    for (const auto& c : cases) {
        // The counts run past the three given frames, so both the wrap of the looped source and
        // the end of the unlooped one are covered. The count of 1000 lets rounding in the tone's
        // phase build up.
        for (const uint64_t skipped : {0u, 1u, 2u, 3u, 7u, 1000u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(skipped) + " skipped");
            // Copies are made so that every count starts from the same fresh source.
            SignalSource taken = c.source;
            SignalSource skipping = c.source;
            for (uint64_t i = 0; i < skipped; ++i) {
                taken.Next(44100);
            }
            skipping.Skip(skipped, 44100);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(skipping.Next(44100), taken.Next(44100)) << "frame " << i;
            }
        }
    }
}

TEST_F(DmaBoard, AnIdleBoardKeepsItsInputsRunning)
{
    constexpr unsigned kIdleFrames = 7;
    const std::vector<StereoFrame> source = Frames(0x40000000, 5);
    // Five frames looped: after seven idle clocks the source stands at frame 7 % 5 = 2. The first
    // two recorded frames should therefore be source[2] and source[3].
    board.SetAdcInput(SignalSource::Samples(source, true));
    EXPECT_TRUE(board.Idle());
    EXPECT_EQ(board.AdvanceFrames(kIdleFrames), kIdleFrames);

    Program(kRecord, kMemoryBase, 8, 4);
    StartDma(kRecord.bit);
    EXPECT_FALSE(board.Idle());
    board.AdvanceFrames(2);
    StopDma(kRecord.bit);
    for (unsigned i = 0; i < 2; ++i) {
        // Frames are two words apart in memory, so frame i's left word sits at base + 8·i.
        EXPECT_EQ(memory->Word(kMemoryBase + 8 * i), source[(kIdleFrames + i) % source.size()].left) << i;
    }
}

TEST_F(DmaBoard, RecordFramesLandInMemoryFromTheirInput)
{
    struct Case {
        const char* what;
        Engine engine;
        bool adc;               // else the S/PDIF input
        uint32_t spdifRate;     // 0: no signal
        bool expectSilence;
    };
    const Case cases[] = {
        {"ADC input", kRecord, true, 0, false},
        {"S/PDIF input", kSpdifRecord, false, 48000, false},
        {"S/PDIF input with no signal", kSpdifRecord, false, 0, true},
    };
    constexpr unsigned kBufferFrames = 8;
    constexpr unsigned kRecorded = 12;
    const std::vector<StereoFrame> source = Frames(0x20000000, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fill words show any slot the engine never wrote.
        for (unsigned w = 0; w < 2 * kBufferFrames; ++w) {
            memory->SetWord(kMemoryBase + 4 * w, 0xDEADBEEF);
        }
        const SignalSource signal = SignalSource::Samples(source, true);
        if (c.adc) {
            board.SetAdcInput(signal);
            // The input not under test is set to silence, so only the chosen input can reach
            // memory.
            board.SetSpdifInput({});
        } else {
            board.SetSpdifInput(signal);
            board.SetAdcInput({});
        }
        // A rate of 0 means the S/PDIF input carries no signal, and its engine is expected to
        // record silence.
        board.SetSpdifInputRate(c.spdifRate);
        Program(c.engine, kMemoryBase, 2 * kBufferFrames, kBufferFrames);
        StartDma(c.engine.bit);
        board.AdvanceFrames(kRecorded);
        StopDma(c.engine.bit);

        for (unsigned i = 0; i < kBufferFrames; ++i) {
            // Twelve frames into an eight-frame buffer wrap once. Slots 0–3 end with recorded
            // frames 8–11 and slots 4–7 keep frames 4–7. For example, slot 1 holds frame 9, which
            // is source[9 % 5] = source[4].
            const unsigned written = i < kRecorded - kBufferFrames ? i + kBufferFrames : i;  // the last pass wins
            const StereoFrame expected = c.expectSilence ? StereoFrame{} : source[written % source.size()];
            EXPECT_EQ(memory->Word(kMemoryBase + 8 * i), expected.left) << "frame " << i;
            EXPECT_EQ(memory->Word(kMemoryBase + 8 * i + 4), expected.right) << "frame " << i;
        }
    }
}

// Buffers of two-word frames for the multichannel and S/PDIF playback engines.
class OutputRoutes : public DmaBoard {
protected:
    // The two playback buffers and the record buffer at +0x2000 are kept apart, so no engine
    // overwrites another's data.
    static constexpr uint32_t kMultichannelBuffer = kMemoryBase;
    static constexpr uint32_t kSpdifBuffer = kMemoryBase + 0x1000;
    static constexpr unsigned kFrames = 4;

    void SetUp() override
    {
        DmaBoard::SetUp();
        for (unsigned i = 0; i < 2 * kFrames; ++i) {
            // Word i of a buffer is tag | i << 8. Buffer() below rebuilds frame f from words 2f
            // and 2f+1.
            memory->SetWord(kMultichannelBuffer + 4 * i, 0x11000000 | i << 8);
            memory->SetWord(kSpdifBuffer + 4 * i, 0x22000000 | i << 8);
        }
        board.Write(M, 0x19, 1, 3);
        Program(kMultichannel, kMultichannelBuffer, 2 * kFrames, kFrames);
        Program(kSpdifPlayback, kSpdifBuffer, 2 * kFrames, kFrames);
        Program(kRecord, kMemoryBase + 0x2000, 2 * kFrames, kFrames);
        // A nonzero rate gives the S/PDIF input a signal for the cases that route it.
        board.SetSpdifInputRate(48000);
    }

    // Plays kFrames frames with fresh inputs and returns what the captures took.
    void Play(uint8_t engines)
    {
        // Fresh unlooped sources make every call start from frame 0 of adc and spdifIn.
        board.SetAdcInput(SignalSource::Samples(adc, false));
        board.SetSpdifInput(SignalSource::Samples(spdifIn, false));
        StartDma(engines);
        board.AdvanceFrames(kFrames);
        StopDma(engines);
        dac = board.TakeDacOutput();
        spdifOut = board.TakeSpdifOutput();
    }

    static StereoFrame Buffer(uint32_t buffer, unsigned frame)
    {
        const uint32_t tag = buffer == kMultichannelBuffer ? 0x11000000 : 0x22000000;
        // Frame 1 of the multichannel buffer is {0x11000200, 0x11000300}.
        return {tag | (2 * frame) << 8, tag | (2 * frame + 1) << 8};
    }

    const std::vector<StereoFrame> adc = Frames(0x33000000, kFrames);
    const std::vector<StereoFrame> spdifIn = Frames(0x44000000, kFrames);
    CapturedAudio dac;
    CapturedAudio spdifOut;
};

TEST_F(OutputRoutes, TheSpdifOutputCarriesItsEngineOrTheFrontPairAsRouted)
{
    enum class From { Nothing, FrontPair, SpdifEngine, Adc, SpdifInput };
    struct Case {
        const char* what;
        uint8_t spdifConfig;  // C+0x07
        uint8_t engines;
        uint8_t route;        // M+0x2C
        From from;
    };
    // The first four cases differ only in bit 7 of spdifConfig, and clearing it turns the
    // transmitter off. The last case routes the ADC input, yet the output is expected to get
    // nothing without a running playback engine.
    const Case cases[] = {
        {"front pair while the S/PDIF engine is idle", 0x83, 0x01, 0x00, From::FrontPair},
        {"the S/PDIF engine while it runs", 0x83, 0x81, 0x00, From::SpdifEngine},
        {"the S/PDIF engine alone", 0x83, 0x80, 0x00, From::SpdifEngine},
        {"transmitter off", 0x03, 0x81, 0x00, From::Nothing},
        {"ADC input routed", 0x83, 0x01, 0x1A, From::Adc},
        {"S/PDIF input routed", 0x83, 0x80, 0x3E, From::SpdifInput},
        {"no playback engine", 0x83, 0x02, 0x1A, From::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.Write(C, 0x07, 1, c.spdifConfig);
        board.Write(M, 0x2C, 1, c.route);
        Play(c.engines);
        if (c.from == From::Nothing) {
            // Nothing reaches the S/PDIF capture in these cases, so no frames are compared.
            EXPECT_EQ(spdifOut.Frames(), 0u);
            continue;
        }
        ASSERT_EQ(spdifOut.Frames(), kFrames);
        for (unsigned f = 0; f < kFrames; ++f) {
            const StereoFrame expected = c.from == From::FrontPair     ? Buffer(kMultichannelBuffer, f)
                                         : c.from == From::SpdifEngine ? Buffer(kSpdifBuffer, f)
                                         : c.from == From::Adc         ? adc[f]
                                                                       : spdifIn[f];
            EXPECT_EQ((StereoFrame{spdifOut.channels[0][f], spdifOut.channels[1][f]}), expected) << "frame " << f;
        }
    }
}

TEST_F(OutputRoutes, TheFrontDacPairCanPlayAnInput)
{
    struct Case {
        uint8_t route2D;
        uint8_t route2E;
        std::optional<bool> adc;  // none: what the engine played
    };
    // Writing zero to both registers leaves the pair on the engine's frames; the other two pairs
    // route the ADC input and the S/PDIF input.
    for (const Case c : {Case{0x00, 0x00, {}}, Case{0x02, 0x30, true}, Case{0x06, 0x70, false}}) {
        SCOPED_TRACE(testing::Message() << int{c.route2D} << "/" << int{c.route2E});
        board.Write(M, 0x2D, 1, c.route2D);
        board.Write(M, 0x2E, 1, c.route2E);
        Play(0x01);
        ASSERT_EQ(dac.Frames(), kFrames);
        for (unsigned f = 0; f < kFrames; ++f) {
            // An empty optional means the engine's own frames; otherwise true selects the ADC
            // input and false the S/PDIF input.
            const StereoFrame expected = !c.adc ? Buffer(kMultichannelBuffer, f) : *c.adc ? adc[f] : spdifIn[f];
            EXPECT_EQ((StereoFrame{dac.channels[0][f], dac.channels[1][f]}), expected) << "frame " << f;
        }
    }
}

TEST_F(OutputRoutes, CapturesKeepFramesUpToTheirLimitAndCountTheRest)
{
    // A limit of 3 against four played frames keeps 3 and counts 1 as dropped.
    board.SetCaptureLimit(3);
    Play(0x01);
    EXPECT_EQ(dac.Frames(), 3u);
    EXPECT_EQ(dac.droppedFrames, kFrames - 3);
    EXPECT_EQ(spdifOut.Frames(), 3u);
    Play(0x01);
    // The first take cleared the count, so the second play adds only its own dropped frame.
    EXPECT_EQ(dac.droppedFrames, kFrames - 3) << "counted since the last take";
    board.SetCaptureLimit(0);
    Play(0x01);
    EXPECT_EQ(dac.Frames(), 0u);
}

// The meters as the driver reads them: select an entry, read its level.
class PeakMeterBoard : public DmaBoard {
protected:
    static constexpr double kMinus3Db = 0.70794578;  // of full scale
    static constexpr unsigned kCycle = 48;           // frames of a 1 kHz cycle at 48 kHz

    // Each of the 20 entries is selected through M+0x3E and its level read back from M+0x3F.
    std::array<unsigned, 20> Levels()
    {
        std::array<unsigned, 20> levels{};
        for (unsigned i = 0; i < levels.size(); ++i) {
            board.Write(M, 0x3E, 1, i);
            levels[i] = board.Read(M, 0x3F, 1);
        }
        return levels;
    }

    static uint32_t SineWord(double amplitude, unsigned frame)
    {
        // The amplitude is scaled to a signed 32-bit full scale of 2^31. The value is rounded,
        // then carried through int32_t so that negative samples become two's-complement words.
        const double sample = amplitude * std::sin(2 * M_PI * frame / kCycle) * 2147483648.0;
        return static_cast<uint32_t>(static_cast<int32_t>(std::lround(sample)));
    }
};

TEST_F(PeakMeterBoard, OutputMetersFollowThePlayedSine)
{
    // Two channels: a -3 dBFS sine on the left, half of it inverted on the right.
    for (unsigned f = 0; f < kCycle; ++f) {
        memory->SetWord(kMemoryBase + 8 * f, SineWord(kMinus3Db, f));
        memory->SetWord(kMemoryBase + 8 * f + 4, SineWord(-kMinus3Db / 2, f));
    }
    board.Write(M, 0x19, 1, 3);
    // kCycle frames of two words each: the buffer holds exactly one cycle and repeats it.
    Program(kMultichannel, kMemoryBase, 2 * kCycle, kCycle);
    StartDma(kMultichannel.bit);
    // Four cycles make sure every peak of the sine has passed through the meters.
    board.AdvanceFrames(4 * kCycle);

    std::array<unsigned, 20> expected{};
    expected[0] = expected[8] = 180;  // 255 x 0.708, the front pair and the S/PDIF output that carries it
    // Half of −3 dB gives 255 × 0.354 ≈ 90. The right channel is inverted, yet it reads the same
    // as an upright sine of that size would.
    expected[1] = expected[9] = 90;
    EXPECT_EQ(Levels(), expected);
}

// An idle board lets its meters fall in one go; they must land where clock after
// clock of silence would have taken them.
TEST(PeakMeters, DecayingAtOnceEqualsMeasuringSilence)
{
    for (const uint64_t frames : {0u, 1u, 1000u, 40000u, 400000u}) {
        SCOPED_TRACE(frames);
        PeakMeters atOnce;
        for (unsigned i = 0; i < PeakMeters::kEntries; ++i) {
            // Each entry starts at a different level, 255 down in steps of 12, so a decay that
            // mixes up entries would show.
            atOnce.SetLevel(i, static_cast<uint8_t>(255 - 12 * i));
        }
        // Both meters start as the same copy; one decays in a single call and the other measures
        // silence once per frame.
        PeakMeters clocked = atOnce;
        atOnce.Decay(frames);
        for (uint64_t frame = 0; frame < frames; ++frame) {
            clocked.Measure({});
        }
        for (unsigned i = 0; i < PeakMeters::kEntries; ++i) {
            EXPECT_EQ(atOnce.Level(i), clocked.Level(i)) << "entry " << i;
        }
    }
}

TEST_F(PeakMeterBoard, InputMetersFollowTheirSignalsAndFallInSilence)
{
    board.SetAdcInput(SignalSource::Tone(1000, kMinus3Db));
    board.SetSpdifInput(SignalSource::Tone(1000, 0.5));
    board.SetSpdifInputRate(48000);
    board.AdvanceFrames(4 * kCycle);  // the inputs run whether or not anything records
    std::array<unsigned, 20> expected{};
    // The ADC tone at −3 dB gives 180 on both of its entries. The S/PDIF tone at half scale gives
    // 255 × 0.5 = 127.5, which reads as 127.
    expected[10] = expected[11] = 180;
    expected[18] = expected[19] = 127;
    EXPECT_EQ(Levels(), expected) << "reading does not reset them";
    EXPECT_EQ(Levels(), expected);

    board.SetAdcInput({});
    board.SetSpdifInput({});
    board.AdvanceFrames(48000);  // one second: about 13 dB down
    const unsigned fallen = Levels()[10];
    // Thirteen decibels below 180 is about 40. The test accepts anything between 18 and 60.
    EXPECT_GT(fallen, 180 / 10);
    EXPECT_LT(fallen, 180 / 3);
    // Ten more seconds of silence bring every entry to zero.
    board.AdvanceFrames(10 * 48000);
    EXPECT_EQ(Levels(), (std::array<unsigned, 20>{}));
}

}  // namespace
}  // namespace sim::test
