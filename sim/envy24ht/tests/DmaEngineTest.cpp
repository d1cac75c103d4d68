/*
 * Checks the simulated board's DMA engines through the DmaBoard fixture. Each test programs
 * engines through the multitrack registers, starts them, moves the sample clock by frames or by
 * time, and then checks what came out: DAC samples, length and address readback, interrupts
 * counted by the fixture's routine, recorded faults and the sample rate. Calls go in a fixed
 * order: Program, then StartDma, then an advance, then StopDma. Loops reuse one board for every
 * case, so each case clears `interrupts` and stops its engines before the next one starts.
 */
#include "sim/envy24ht/tests/DmaFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace sim::test {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Puts the word index plus one in the top byte and the frame number from bit 8 up, so every word
// in the buffer is distinct and nonzero and a silent channel is easy to tell apart; frame 3, word
// 1 gives 0x02000300.
uint32_t PlaybackWord(unsigned frame, unsigned word)
{
    return (word + 1) << 24 | frame << 8;
}

TEST_F(DmaBoard, PlaybackFramesReachTheDacInHardwareOrder)
{
    struct Case {
        uint32_t channelCode;  // M+0x19
        unsigned words;
    };
    constexpr unsigned kFrames = 8;
    constexpr unsigned kPlayed = kFrames + 3;  // wraps once
    // Each channel code sets a number of words per frame: 3 gives 2, 2 gives 4, 1 gives 6 and 0
    // gives 8.
    for (const Case c : {Case{3, 2}, Case{2, 4}, Case{1, 6}, Case{0, 8}}) {
        SCOPED_TRACE(testing::Message() << c.words << " channels");
        for (unsigned f = 0; f < kFrames; ++f) {
            for (unsigned w = 0; w < c.words; ++w) {
                memory->SetWord(kMemoryBase + 4 * (f * c.words + w), PlaybackWord(f, w));
            }
        }
        board.Write(M, 0x19, 1, c.channelCode);
        // The buffer holds exactly kFrames frames and the period is half of it, so playing kPlayed
        // frames runs past the end and starts again at frame 0.
        Program(kMultichannel, kMemoryBase, kFrames * c.words, kFrames * c.words / 2);
        StartDma(kMultichannel.bit);
        EXPECT_EQ(board.AdvanceFrames(kPlayed), kPlayed);
        StopDma(kMultichannel.bit);

        const CapturedAudio dac = board.TakeDacOutput();
        ASSERT_EQ(dac.channels.size(), 8u);
        ASSERT_EQ(dac.Frames(), kPlayed);
        for (unsigned f = 0; f < kPlayed; ++f) {
            for (unsigned w = 0; w < 8; ++w) {
                // Words past c.words are expected to be 0 on the DAC, and f % kFrames follows the
                // wrap: played frame 9 comes from buffer frame 1.
                const uint32_t expected = w < c.words ? PlaybackWord(f % kFrames, w) : 0;
                EXPECT_EQ(dac.channels[w][f], expected) << "frame " << f << " word " << w;
            }
        }
        // TakeDacOutput empties the capture, so a second take right after finds no frames.
        EXPECT_EQ(board.TakeDacOutput().Frames(), 0u);
    }
}

TEST_F(DmaBoard, LengthReadsWordsLeftInThePassMinusOneAndAddressTheNextWord)
{
    struct Case {
        Engine engine;
        uint32_t channelCode;
        uint32_t words;
        uint64_t frames;
        uint32_t length;      // read back
        uint32_t nextOffset;  // address read back, from the buffer start
    };
    // Record moves 2 words a frame, so after 1 frame of 16 words the length reads 16 - 2 - 1 = 13
    // and the address is 8 bytes on. With code 1 (6 words a frame), 3 frames use 18 words; 18
    // wraps to 2 in a 16-word buffer, which gives 13 and 8.
    const Case cases[] = {
        {kRecord, 0, 16, 0, 15, 0},
        {kRecord, 0, 16, 1, 13, 8},
        {kRecord, 0, 16, 7, 1, 56},
        {kRecord, 0, 16, 8, 15, 0},  // the last word reloads the counters: the full length again
        {kRecord, 0, 16, 9, 13, 8},
        {kSpdifRecord, 0, 16, 3, 9, 24},
        {kSpdifPlayback, 0, 16, 8, 15, 0},
        {kMultichannel, 1, 16, 1, 9, 24},  // 6 words a frame
        {kMultichannel, 1, 16, 2, 3, 48},
        {kMultichannel, 1, 16, 3, 13, 8},  // a frame across the end of the buffer
        {kMultichannel, 0, 64, 8, 63, 0},
        {kMultichannel, 3, 0x10000, 0, 0xFFFF, 0},  // 65536 words: the only 0xFFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "engine " << int{c.engine.bit} << ", " << c.frames << " frames");
        board.Write(M, 0x19, 1, c.channelCode);
        Program(c.engine, kMemoryBase, c.words, c.words);
        StartDma(c.engine.bit);
        board.AdvanceFrames(c.frames);
        EXPECT_EQ(LengthReadback(c.engine), c.length);
        EXPECT_EQ(board.Read(M, c.engine.address, 4), kMemoryBase + c.nextOffset);

        StopDma(c.engine.bit);
        // Once stopped, both registers read back what Program wrote, whatever the engine had
        // reached.
        EXPECT_EQ(LengthReadback(c.engine), c.words - 1) << "stopped: as written";
        EXPECT_EQ(board.Read(M, c.engine.address, 4), kMemoryBase);
    }
    EXPECT_EQ(board.DmaFaultCount(), 0u);
}

TEST_F(DmaBoard, RecordCounterAndInterruptsCountEveryFrameTheWayTheRateMeasurementDoes)
{
    // 0x800 bytes is 512 words with 256-word periods, i.e. 128 frames of record at 8 bytes each;
    // 0xC000 is the large case.
    for (const uint32_t bytes : {0x800u, 0xC000u}) {
        SCOPED_TRACE(bytes);
        interrupts = {};
        Program(kRecord, kMemoryBase, bytes / 4, bytes / 8);
        StartDma(kRecord.bit);
        const uint32_t half = bytes / 16;  // frames
        uint64_t advanced = 0;
        // The running totals land on period ends (half, 2*half, 4*half frames) as well as inside
        // periods, so both the interrupt count and the remainder taken from the counter are tested
        // at the edge.
        for (const uint64_t step : {1u, 3u, half - 4, half, 1u, 7u, 2 * half - 8, 5u}) {
            advanced += board.AdvanceFrames(step);
            const uint32_t reg = LengthReadback(kRecord);
            // 4 * (reg + 1) bytes are left, so bytes - 4 - 4 * reg is what has been used; the
            // modulo keeps the part used in the current half. Example, 0x800 bytes after 4 frames:
            // reg = 503, 2048 - 4 - 2012 = 32 bytes, 4 frames.
            const uint32_t frames = Interrupts(kRecord.bit) * (bytes / 16) + ((bytes - 4 - 4 * reg) % (bytes / 2)) / 8;
            EXPECT_EQ(frames, advanced);
        }
        StopDma(kRecord.bit);
    }
}

TEST_F(DmaBoard, PeriodInterruptsComeEveryPeriodOfWordsUnlessMasked)
{
    struct Case {
        Engine engine;
        uint32_t channelCode;
        uint32_t words;
        uint32_t periodWords;
        uint64_t frames;
        bool masked;
        unsigned expected;
    };
    // Interrupts are words consumed divided by the period, rounded down. Record with 32 frames
    // uses 64 words, so a period of 5 gives 12. Code 1 playback uses 6 frames * 6 words = 36 words
    // with a period of 9, which gives 4.
    const Case cases[] = {
        {kRecord, 0, 64, 32, 32, false, 2},
        {kRecord, 0, 64, 16, 32, false, 4},
        {kRecord, 0, 64, 5, 32, false, 12},  // periods ending inside frames
        {kRecord, 0, 64, 16, 32, true, 0},
        {kSpdifRecord, 0, 64, 8, 20, false, 5},
        {kSpdifPlayback, 0, 64, 64, 96, false, 3},  // across passes
        {kMultichannel, 1, 36, 9, 6, false, 4},
        {kMultichannel, 0, 64, 32, 16, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "engine " << int{c.engine.bit} << ", period " << c.periodWords);
        interrupts = {};
        board.Write(M, 0x19, 1, c.channelCode);
        Program(c.engine, kMemoryBase, c.words, c.periodWords);
        StartDma(c.engine.bit);
        if (c.masked) {
            // StartDma unmasked the running channel, so the mask is set again only after the
            // start.
            board.Write(M, 0x03, 1, 0xFF);
        }
        EXPECT_EQ(board.AdvanceFrames(c.frames), c.frames);
        EXPECT_EQ(Interrupts(c.engine.bit), c.expected);
        // With the mask clear the fixture's routine has already acknowledged the status; with it
        // set, nothing should be latched at all.
        EXPECT_EQ(board.RegisterByte(M, 0x00), 0) << "a masked period leaves no status";
        StopDma(c.engine.bit);
    }
}

TEST_F(DmaBoard, PauseFreezesTheEngineWhereItIs)
{
    // A period of 8 words is 4 record frames, so the 6 frames below raise one interrupt and leave
    // 12 words used.
    Program(kRecord, kMemoryBase, 64, 8);
    StartDma(kRecord.bit);
    board.AdvanceFrames(6);
    ASSERT_EQ(Interrupts(kRecord.bit), 1u);
    Pause(kRecord.bit);
    EXPECT_EQ(board.AdvanceFrames(100), 100u) << "the clock goes on";
    EXPECT_EQ(LengthReadback(kRecord), 64u - 12 - 1);
    EXPECT_EQ(Interrupts(kRecord.bit), 1u);

    StartDma(kRecord.bit);  // the driver resumes by starting again: only the pause bit changes
    board.AdvanceFrames(2);
    // 2 more frames bring the total to 16 words, which ends the second period: 64 - 16 - 1 = 47.
    EXPECT_EQ(LengthReadback(kRecord), 64u - 16 - 1);
    EXPECT_EQ(Interrupts(kRecord.bit), 2u);
}

TEST_F(DmaBoard, ListenerRunsOncePerRiseOfTheLine)
{
    // A 4-word period is 2 frames, so 8 frames give 4 interrupts, each seen by one listener call.
    Program(kRecord, kMemoryBase, 64, 4);
    StartDma(kRecord.bit);
    board.AdvanceFrames(8);
    EXPECT_EQ(listenerCalls, 4u);

    board.Write(C, 0x01, 1, 0xFE);  // multitrack interrupt masked: status only
    board.AdvanceFrames(8);
    EXPECT_EQ(listenerCalls, 4u);
    EXPECT_EQ(board.RegisterByte(M, 0x00), kRecord.bit);
    // 0xEE clears bit 0x10 again and unmasks the line while status is still pending. The listener
    // is called only on the next advance, and an advance of 0 frames is enough.
    board.Write(C, 0x01, 1, 0xEE);
    EXPECT_EQ(listenerCalls, 4u) << "not inside the driver's write";
    EXPECT_EQ(board.AdvanceFrames(0), 0u);
    EXPECT_EQ(listenerCalls, 5u);

    board.SetInterruptListener({});
    board.AdvanceFrames(2);  // rises with nobody listening
    // With no listener nothing acknowledges the status, so the line stays asserted.
    EXPECT_TRUE(board.InterruptAsserted());
}

TEST_F(DmaBoard, AnAccessOutsideBusMemoryStopsOnlyThatEngine)
{
    struct Case {
        const char* what;
        bool connected;
        uint32_t address;
        uint64_t framesBeforeFault;
        uint32_t faultAddress;
    };
    constexpr uint32_t kEnd = kMemoryBase + kMemoryBytes;
    // Code 3 moves 2 words (8 bytes) a frame, so a buffer at kEnd - 8 plays one frame and then
    // faults on kEnd. With no memory connected, the record engine faults as well.
    const Case cases[] = {
        {"unmapped buffer", true, 0x2000'0000, 0, 0x2000'0000},
        {"buffer running off the end", true, kEnd - 8, 1, kEnd},
        {"no memory connected", false, kMemoryBase, 0, kMemoryBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        interrupts = {};
        board.ConnectBusMemory(c.connected ? memory : nullptr);
        board.Write(M, 0x19, 1, 3);
        Program(kMultichannel, c.address, 8, 4);
        Program(kRecord, kMemoryBase, 16, 8);
        StartDma(kMultichannel.bit | kRecord.bit);
        const uint32_t before = board.DmaFaultCount();
        board.AdvanceFrames(4);

        const uint8_t stopped = c.connected ? kMultichannel.bit : kMultichannel.bit | kRecord.bit;
        ASSERT_EQ(board.DmaFaultCount() - before, c.connected ? 1u : 2u);
        // The first new fault is the playback engine's in every case.
        EXPECT_EQ(board.DmaFaults()[before].channel, kMultichannel.bit);
        EXPECT_EQ(board.DmaFaults()[before].address, c.faultAddress);
        EXPECT_EQ(board.TakeDacOutput().Frames(), c.framesBeforeFault);
        // Engines that faulted drop out of the running bits at M+0x18, and the same bits show in
        // M+0x1A.
        EXPECT_EQ(board.Read(M, 0x18, 1), uint32_t(kMultichannel.bit | kRecord.bit) & ~stopped);
        EXPECT_EQ(board.Read(M, 0x1A, 1), stopped) << "FIFO error";
        EXPECT_EQ(Interrupts(0x08), 1u);
        // If the record engine keeps running, 4 frames use 8 of its 16 words (16 - 8 - 1 = 7); if
        // it faulted, it never moved from 15.
        EXPECT_EQ(LengthReadback(kRecord), c.connected ? 7u : 15u);

        StopDma(kMultichannel.bit | kRecord.bit);
        board.Write(M, 0x1A, 1, 0xF7);
    }
}

TEST_F(DmaBoard, RateCodesSetTheSampleClock)
{
    struct Case {
        uint8_t code;
        uint32_t rate;
    };
    const Case cases[] = {
        {6, 8000},   {3, 9600},   {10, 11025}, {2, 12000},  {5, 16000},   {9, 22050},
        {1, 24000},  {4, 32000},  {8, 44100},  {0, 48000},  {15, 64000},  {11, 88200},
        {7, 96000},  {12, 176400}, {14, 192000}, {13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.code});
        board.Write(M, 0x01, 1, c.code);
        // Code 14 reaches 192000 only with bit 0x08 of M+0x02 set; for every other code that byte
        // is cleared.
        board.Write(M, 0x02, 1, c.code == 14 ? 0x08 : 0x00);
        EXPECT_EQ(board.SampleRate(), c.rate);
        EXPECT_EQ(board.AdvanceTime(seconds(1)), c.rate);
        uint64_t frames = 0;
        for (int ms = 0; ms < 1000; ++ms) {
            frames += board.AdvanceTime(milliseconds(1));
        }
        // At 44100 Hz each millisecond is 44.1 frames, so the total comes to the rate only if the
        // leftover tenths are carried from call to call.
        EXPECT_EQ(frames, c.rate) << "fractions of a frame carry over";
    }
    // A negative duration is rejected with std::invalid_argument.
    EXPECT_THROW(board.AdvanceTime(milliseconds(-1)), std::invalid_argument);
}

TEST_F(DmaBoard, TheSpdifInputAsClockMasterSetsTheRateAndItsSilenceStopsTheClock)
{
    Program(kRecord, kMemoryBase, 64, 32);
    StartDma(kRecord.bit);
    // Bit 0x10 hands the clock to the S/PDIF input; the 0x08 left in the byte gives 44100 once the
    // internal clock is chosen again.
    board.Write(M, 0x01, 1, 0x10 | 0x08);
    EXPECT_EQ(board.SampleRate(), 0u) << "no signal yet";
    EXPECT_EQ(board.AdvanceFrames(10), 0u);
    EXPECT_EQ(board.AdvanceTime(milliseconds(10)), 0u);
    EXPECT_EQ(LengthReadback(kRecord), 63u);

    board.SetSpdifInputRate(96000);
    EXPECT_EQ(board.SampleRate(), 96000u);
    // 100 µs at 96 kHz is 9.6 frames, so 9 whole frames, or 18 record words.
    EXPECT_EQ(board.AdvanceTime(microseconds(100)), 9u);
    EXPECT_EQ(LengthReadback(kRecord), 63u - 18);

    board.SetSpdifInputRate(0);
    EXPECT_EQ(board.AdvanceTime(milliseconds(5)), 0u);
    board.Write(M, 0x01, 1, 0x08);  // internal clock again
    EXPECT_EQ(board.SampleRate(), 44100u);
    EXPECT_EQ(board.AdvanceFrames(3), 3u);
    // 9 frames before the silence plus 3 now make 12 frames, or 24 words.
    EXPECT_EQ(LengthReadback(kRecord), 63u - 24);
    // Input rates above 1,000,000 throw std::invalid_argument.
    EXPECT_THROW(board.SetSpdifInputRate(1'000'001), std::invalid_argument);
}

TEST_F(DmaBoard, AdvancingAndBusAccessesFromTwoThreads)
{
    constexpr uint32_t kWords = 256;
    Program(kRecord, kMemoryBase, kWords, kWords / 4);
    StartDma(kRecord.bit);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const uint32_t length = board.Read(M, kRecord.length, 2);
            // Record moves 2 words a frame from an even count of 256, so words left is always even
            // and the readback (words left minus 1) is odd and below 256. A torn read between
            // threads would break this.
            ASSERT_EQ(length % 2, 1u);
            ASSERT_LT(length, kWords);
        }
    });
    for (int i = 0; i < 200; ++i) {
        board.AdvanceFrames(50);
    }
    done = true;
    reader.join();
    // 200 * 50 frames use 20000 words; with a 64-word period, integer division gives 312
    // interrupts.
    EXPECT_EQ(Interrupts(kRecord.bit), 200u * 50 * 2 / (kWords / 4));
}

}  // namespace

TEST_F(DmaBoard, TheTimeToTheNextInterruptIsWhenItIsRaised)
{
    // With no engine running, no interrupt is due.
    EXPECT_EQ(board.TimeToNextInterrupt(), std::nullopt) << "nothing moves";
    // 48 kHz: a record period of 6 frames (12 words), and 8-channel playback with
    // a period of 10 frames (80 words) kept masked.
    Program(kRecord, kMemoryBase, 48, 12);
    Program(kMultichannel, kMemoryBase + 0x1000, 160, 80);
    StartDma(kRecord.bit | kMultichannel.bit);
    // Only the record channel's period is unmasked, so its interrupts alone set the due time.
    board.Write(M, 0x03, 1, 0xFF & ~kRecord.bit);
    board.AdvanceFrames(1);

    struct Step {
        const char* what;
        uint64_t frames;  // to advance before asking
        nanoseconds due;
    };
    // 5 frames at 48 kHz are 104166.67 ns; the fraction of a frame carried by the
    // clock counts too.
    const Step steps[] = {
        {"5 frames to the period's end", 0, nanoseconds(104167)},
        {"the next period is 6 frames", 0, nanoseconds(125000)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        board.AdvanceFrames(step.frames);
        const unsigned before = Interrupts(kRecord.bit);
        ASSERT_EQ(board.TimeToNextInterrupt(), step.due);
        // One nanosecond short is just under 5 frames the first time (4 whole frames) and just
        // under 6 the second (5 whole frames).
        EXPECT_EQ(board.AdvanceTime(step.due - nanoseconds(1)), step.due == nanoseconds(104167) ? 4u : 5u);
        EXPECT_EQ(Interrupts(kRecord.bit), before) << "not a nanosecond early";
        board.AdvanceTime(nanoseconds(1));
        EXPECT_EQ(Interrupts(kRecord.bit), before + 1) << "raised when due";
    }

    board.Write(M, 0x03, 1, 0xFF);
    EXPECT_EQ(board.TimeToNextInterrupt(), std::nullopt) << "every period masked";
    board.Write(M, 0x03, 1, 0xFF & ~kMultichannel.bit);
    EXPECT_TRUE(board.TimeToNextInterrupt().has_value()) << "the playback engine's period";
    // Rate code 13 gives a sample rate of 0, as RateCodesSetTheSampleClock shows.
    board.Write(M, 0x01, 1, 13);
    EXPECT_EQ(board.TimeToNextInterrupt(), std::nullopt) << "no clock";
}

}  // namespace sim::test
