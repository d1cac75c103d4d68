// The DAC check judges a run by what the card played: silence for however long,
// then each tone whole from sample 0 up to the blocks the switches handed over,
// less those still queued at stop; then anything.
#include "tools/asiohost/DacCheck.h"
#include "tools/asiohost/InputCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace asiohost {
namespace {

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

// What the DAC plays: `lead` silent frames, then the tone blocks in `blocks` order.
std::vector<uint32_t> DacFrames(const ToneSignal& tone, unsigned outputs, uint64_t lead,
                                const std::vector<uint64_t>& blocks)
{
    std::vector<uint32_t> words(lead * DacCheck::kDacChannels, 0);
    for (uint64_t block : blocks) {
        for (uint32_t j = 0; j < kBlock; ++j) {
            for (unsigned channel = 0; channel < DacCheck::kDacChannels; ++channel) {
                words.push_back(channel < outputs
                                    ? static_cast<uint32_t>(tone.Sample(channel, block * kBlock + j))
                                    : 0);
            }
        }
    }
    return words;
}

std::vector<uint64_t> Blocks(uint64_t first, uint64_t last)
{
    std::vector<uint64_t> blocks;
    for (uint64_t block = first; block <= last; ++block) {
        blocks.push_back(block);
    }
    return blocks;
}

std::vector<uint64_t> Join(std::vector<uint64_t> a, const std::vector<uint64_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DacCase {
    const char* what;
    uint64_t lead;
    std::vector<uint64_t> blocks;
    uint64_t missing;  // blocks the check must count as lost
    const char* problem;  // part of the problem text, or "" for none
};

// 40 switches hand over blocks 0 to 38.
constexpr uint64_t kSwitches = 40;

TEST(DacCheckTest, JudgesTheToneByItsContinuityAndTheBlocksHandedOver)
{
    const std::vector<DacCase> cases = {
        {"every block, a long lead", 40 * kBlock, Blocks(0, 38), 0, ""},
        {"the last two still queued at stop", 3 * kBlock, Blocks(0, 36), 0, ""},
        {"stale halves after the last block", 3 * kBlock, Join(Blocks(0, 38), {37, 38, 37, 38}), 0, ""},
        {"three short", 3 * kBlock, Blocks(0, 35), 1, "broke off after block 36"},
        {"a block played twice", 3 * kBlock, Join(Blocks(0, 5), Blocks(5, 38)), 31, "broke off after block 6"},
        {"a block skipped", 3 * kBlock, Join(Blocks(0, 5), Blocks(7, 38)), 31, "broke off after block 6"},
        {"more than handed over", 3 * kBlock, Blocks(0, 39), 0, "more than the 39 blocks"},
        {"something else first", 3 * kBlock, Blocks(1, 38), 37, "began with something other than its tone"},
    };
    const ToneSignal tone(kRate);
    for (const DacCase& c : cases) {
        SCOPED_TRACE(c.what);
        DacCheck check(tone, 8, kBlock);
        const std::vector<uint32_t> words = DacFrames(tone, 8, c.lead, c.blocks);
        check.Frames(words.data(), words.size() / DacCheck::kDacChannels);
        EXPECT_EQ(check.MissingBlocks(kSwitches), c.missing);
        const std::string problem = check.Problem(kSwitches);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

TEST(DacCheckTest, ChannelsWithoutAnOutputMustStaySilent)
{
    const ToneSignal tone(kRate);
    DacCheck check(tone, 6, kBlock);
    std::vector<uint32_t> words = DacFrames(tone, 6, kBlock, Blocks(0, 38));
    words[kBlock * DacCheck::kDacChannels + 7] = 0x100;
    check.Frames(words.data(), words.size() / DacCheck::kDacChannels);
    EXPECT_EQ(check.Problem(kSwitches), "DAC channel 7 has no driver output but played 1 non-zero samples");
}

// Each tone must differ from itself one block on, or a repeated block would pass.
TEST(DacCheckTest, NoToneRepeatsWithinABlock)
{
    const ToneSignal tone(kRate);
    for (uint32_t block : {192u, 256u, 336u, 512u, 768u}) {
        for (unsigned channel = 0; channel < DacCheck::kDacChannels; ++channel) {
            bool differs = false;
            for (uint32_t j = 0; j < block && !differs; ++j) {
                differs = tone.Sample(channel, 1000 + j) != tone.Sample(channel, 1000 + block + j);
            }
            EXPECT_TRUE(differs) << "channel " << channel << ", block " << block;
        }
    }
}

// The first block may hold what the record buffer had before the run; from the
// second on the inputs must follow the pattern without a gap.
TEST(InputCheckTest, TheInputsFollowThePatternFromTheSecondBlock)
{
    const InputPattern pattern(4801);
    struct Case {
        const char* what;
        uint32_t skipAfterBlock;  // blocks the recording leaves out after this one (0: none)
        bool good;
    } cases[] = {{"continuous", 0, true}, {"a block left out", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputCheck check(pattern);
        check.Begin();
        std::vector<int32_t> left(kBlock, 0x12345600);
        std::vector<int32_t> right(kBlock, 0x12345600);
        uint32_t at = 777;
        for (uint32_t block = 0; block < 8; ++block) {
            if (block > 0) {
                for (uint32_t j = 0; j < kBlock; ++j) {
                    left[j] = pattern.Sample(0, (at + j) % pattern.Frames());
                    right[j] = pattern.Sample(1, (at + j) % pattern.Frames());
                }
                at += kBlock * (block == c.skipAfterBlock ? 2 : 1);
            }
            const int32_t* channels[] = {left.data(), right.data()};
            check.Block(channels, 2, kBlock);
        }
        EXPECT_EQ(check.Problem().empty(), c.good) << check.Problem();
    }
}

} // namespace
} // namespace asiohost
