/*
 * Tests the service that lets a client reach simulated board audio by card index and op code, with
 * a byte payload in and a reply out. Each test runs on the DMA fixture's board: the test plays or
 * records through the DMA engines, then calls the service the way a transport would. Output is
 * drained with repeated TakeDacOutput calls until a block comes back empty, and the decoded blocks
 * are compared with what was played. Malformed or unsupported requests are expected to come back
 * as invalid-parameter status, not as partial work.
 */
#include "cardhost/BoardAudioService.h"
#include "sim/envy24ht/tests/DmaFixture.h"

#include <gtest/gtest.h>

namespace cardhost {
namespace {

using sim::test::C;
using sim::test::M;
using transport::BoardAudioOp;

constexpr int32_t kSuccess = 0;
constexpr int32_t kInvalidParameter = static_cast<int32_t>(0xC000000D);
constexpr uint32_t kBufferFrames = 256;
constexpr uint32_t kDacChannels = 8;

class BoardAudioServiceTest : public sim::test::DmaBoard {
protected:
    // Only card 0 resolves to the fixture's board; every other index yields nullptr, which is how
    // the "no such card" case is produced.
    BoardAudioServiceTest()
        : service_([this](uint32_t index) { return index == 0 ? &board : nullptr; })
    {
    }

    // Eight-channel playback of a buffer whose every word is different.
    void PlayEightChannels(uint64_t frames)
    {
        // 256 frames of 8 channels is 2048 words, filled with Word(w) so each word's value can be
        // traced back to its buffer position.
        for (uint32_t w = 0; w < kBufferFrames * kDacChannels; ++w) {
            memory->SetWord(kMemoryBase + 4 * w, Word(w));
        }
        board.Write(M, 0x19, 1, 0);  // four stereo pairs
        // The whole 2048-word buffer is programmed, with half of it (1024 words, 128 frames) as
        // the fourth argument.
        Program(sim::test::kMultichannel, kMemoryBase, kBufferFrames * kDacChannels, kBufferFrames * kDacChannels / 2);
        StartDma(sim::test::kMultichannel.bit);
        // The buffer is 256 frames long, so any run longer than that wraps, and frame f reads
        // buffer frame f % 256.
        board.AdvanceFrames(frames);
        StopDma(sim::test::kMultichannel.bit);
    }

    // 0x00010003 is odd, so multiplying by it is one-to-one modulo 2^32 and no two indices share a
    // word; Word(0) is 0x00010003 and Word(1) is 0x00020006.
    static uint32_t Word(uint64_t index) { return static_cast<uint32_t>(index + 1) * 0x00010003u; }

    int32_t Call(BoardAudioOp op, const std::vector<uint8_t>& payload, std::vector<uint8_t>* reply = nullptr,
                 uint32_t card = 0)
    {
        // Handle always receives a valid reply vector, so callers that don't care about the reply
        // can pass nullptr.
        std::vector<uint8_t> ignored;
        return service_.Handle(card, static_cast<uint32_t>(op), payload, reply != nullptr ? reply : &ignored);
    }

    // The frame limit goes out as a 4-byte unsigned integer; 0 is used by the tests to take as
    // much as one reply holds.
    transport::CapturedBlock TakeDac(uint32_t maxFrames)
    {
        std::vector<uint8_t> reply;
        // A failed call or an undecodable reply is recorded as a test failure, but a default block
        // is still returned, and its frame count ends the caller's loop.
        EXPECT_EQ(Call(BoardAudioOp::TakeDacOutput, transport::EncodeUint(maxFrames, 4), &reply), kSuccess);
        transport::CapturedBlock block;
        EXPECT_TRUE(transport::DecodeCapturedBlock(reply, &block));
        return block;
    }

    BoardAudioService service_;
};

TEST_F(BoardAudioServiceTest, OutputBeyondOneReplyWaitsForTheNextTakeInOrder)
{
    // One full reply's worth plus 5000 frames, so exactly one reply is full and a second carries
    // the rest.
    const uint64_t played = transport::MaxBlockFrames(kDacChannels) + 5000;
    PlayEightChannels(played);

    std::vector<uint32_t> taken;
    std::vector<size_t> replies;
    // Blocks are taken until one comes back empty; the concatenated samples must equal the played
    // stream in order.
    for (transport::CapturedBlock block = TakeDac(0); block.Frames() > 0; block = TakeDac(0)) {
        EXPECT_EQ(block.channels, kDacChannels);
        EXPECT_EQ(block.droppedFrames, 0u);
        replies.push_back(block.Frames());
        taken.insert(taken.end(), block.samples.begin(), block.samples.end());
    }
    EXPECT_EQ(replies, (std::vector<size_t>{transport::MaxBlockFrames(kDacChannels), 5000}));
    ASSERT_EQ(taken.size(), played * kDacChannels);
    for (uint64_t f = 0; f < played; ++f) {
        for (uint32_t c = 2; c < kDacChannels; ++c) {  // the front pair goes through the output routing
            // Example: f = 300, c = 3 reads buffer frame 300 % 256 = 44, so the word expected is
            // Word(44 * 8 + 3) = Word(355).
            ASSERT_EQ(taken[f * kDacChannels + c], Word((f % kBufferFrames) * kDacChannels + c)) << f << "/" << c;
        }
    }
}

TEST_F(BoardAudioServiceTest, TakesAtMostTheFramesAskedFor)
{
    PlayEightChannels(100);
    // A limit of 30 leaves 70 frames queued; the next unlimited take returns them, and the one
    // after that finds nothing.
    EXPECT_EQ(TakeDac(30).Frames(), 30u);
    EXPECT_EQ(TakeDac(0).Frames(), 70u);
    EXPECT_EQ(TakeDac(0).Frames(), 0u);
}

TEST_F(BoardAudioServiceTest, TheAdcHearsTheFramesGiven)
{
    const std::vector<uint32_t> frames = {0x11110000, 0x22220000, 0x33330000, 0x44440000};
    // The boolean is set here, and the ADC below records eight words from a list of four values.
    ASSERT_EQ(Call(BoardAudioOp::SetAdcInput, transport::EncodeSignal(transport::InputSignal::Frames(frames, true))),
              kSuccess);
    Program(sim::test::kRecord, kMemoryBase, 8, 4);
    StartDma(sim::test::kRecord.bit);
    board.AdvanceFrames(4);
    StopDma(sim::test::kRecord.bit);
    // Words 4 to 7 repeat words 0 to 3, so the list is read round again: word 5 holds frames[1].
    for (uint32_t w = 0; w < 8; ++w) {
        EXPECT_EQ(memory->Word(kMemoryBase + 4 * w), frames[w % frames.size()]) << w;
    }
}

TEST_F(BoardAudioServiceTest, RefusesWhatItCannotCarryOut)
{
    // An amplitude of 2.0 exceeds full scale; the dropped last byte leaves the encoded sample list
    // short.
    std::vector<uint8_t> badTone = transport::EncodeSignal(transport::InputSignal::Tone(1000, 2.0));
    std::vector<uint8_t> cutSignal = transport::EncodeSignal(transport::InputSignal::Frames({1, 2, 3, 4}, false));
    cutSignal.pop_back();
    const struct {
        const char* what;
        BoardAudioOp op;
        std::vector<uint8_t> payload;
        uint32_t card;
    } cases[] = {
        {"no such card", BoardAudioOp::TakeDacOutput, transport::EncodeUint(0, 4), 1},
        {"unknown operation", static_cast<BoardAudioOp>(99), {}, 0},
        {"take without a frame count", BoardAudioOp::TakeSpdifOutput, {}, 0},
        {"capture limit of 4 bytes", BoardAudioOp::SetCaptureLimit, transport::EncodeUint(10, 4), 0},
        {"S/PDIF rate above the simulator's", BoardAudioOp::SetSpdifInputRate, transport::EncodeUint(2'000'000, 4), 0},
        {"tone above full scale", BoardAudioOp::SetAdcInput, badTone, 0},
        {"cut sample list", BoardAudioOp::SetSpdifInput, cutSignal, 0},
    };
    // Each case must fail on its own, with no other state changed, since they all run against the
    // same service.
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.op, c.payload, nullptr, c.card), kInvalidParameter) << c.what;
    }
    // The counterparts that succeed: a normal rate, and the capture limit sent as 8 bytes instead
    // of 4.
    EXPECT_EQ(Call(BoardAudioOp::SetSpdifInputRate, transport::EncodeUint(44100, 4)), kSuccess);
    EXPECT_EQ(Call(BoardAudioOp::SetCaptureLimit, transport::EncodeUint(10, 8)), kSuccess);
}

TEST_F(BoardAudioServiceTest, TheCaptureLimitCountsWhatItDrops)
{
    // The limit holds 10 frames; of the 25 played, the other 15 are not kept.
    ASSERT_EQ(Call(BoardAudioOp::SetCaptureLimit, transport::EncodeUint(10, 8)), kSuccess);
    PlayEightChannels(25);
    const transport::CapturedBlock block = TakeDac(0);
    EXPECT_EQ(block.Frames(), 10u);
    EXPECT_EQ(block.droppedFrames, 15u);
    // The drop count is reported once, with the block that follows it, and then starts again from
    // zero.
    EXPECT_EQ(TakeDac(0).droppedFrames, 0u);
}

} // namespace
} // namespace cardhost
