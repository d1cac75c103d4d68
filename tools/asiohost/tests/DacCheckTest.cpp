// The DAC check judges a run by what the card played: silence for however long,
// then each tone block by block up to the blocks the switches handed over, less
// those still queued at stop; then anything. A break is counted and the check
// goes on where the tone went on.
#include "tools/asiohost/DacCheck.h"
#include "tools/asiohost/InputCheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace asiohost {
namespace {

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
// In a list of blocks: a period of silence, or of a sound not of the tone, instead of a tone block.
constexpr uint64_t kSilent = UINT64_MAX;
constexpr uint64_t kForeign = UINT64_MAX - 1;
constexpr uint32_t kForeignWord = 0x100;

// What the DAC plays: `lead` silent frames, then the tone blocks in `blocks` order.
std::vector<uint32_t> DacFrames(const ToneSignal& tone, unsigned outputs, uint64_t lead,
                                const std::vector<uint64_t>& blocks)
{
    std::vector<uint32_t> words(lead * DacCheck::kDacChannels, 0);
    for (uint64_t block : blocks) {
        for (uint32_t j = 0; j < kBlock; ++j) {
            for (unsigned channel = 0; channel < DacCheck::kDacChannels; ++channel) {
                uint32_t word = 0;
                if (channel < outputs && block != kSilent) {
                    word = block == kForeign ? kForeignWord
                                             : static_cast<uint32_t>(tone.Sample(channel, block * kBlock + j));
                }
                words.push_back(word);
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

std::vector<uint64_t> Join(std::initializer_list<std::vector<uint64_t>> parts)
{
    std::vector<uint64_t> all;
    for (const std::vector<uint64_t>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct DacCase {
    const char* what;
    uint64_t lead;
    std::vector<uint64_t> blocks;
    DacCheck::Loss loss;  // {periods, old, foreign, skipped}
    const char* problem;  // part of the problem text, or "" for none
};

// 40 switches hand over blocks 0 to 38; 37 and 38 may still be queued at stop.
constexpr uint64_t kSwitches = 40;

TEST(DacCheckTest, CountsEachLostPeriodOnceAndGoesOnWhereTheToneWentOn)
{
    const std::vector<DacCase> cases = {
        {"every block, a long lead", 40 * kBlock, Blocks(0, 38), {}, ""},
        {"the last two still queued at stop", 3 * kBlock, Blocks(0, 36), {}, ""},
        {"stale halves after the last block", 3 * kBlock, Join({Blocks(0, 38), {37, 38, 37, 38}}), {}, ""},
        {"one block repeated in the middle", 3 * kBlock, Join({Blocks(0, 5), Blocks(5, 38)}), {1, 1, 0, 0},
         "at block 6: 1 old blocks again"},
        {"a stale half in the middle", 100, Join({Blocks(0, 9), {8}, Blocks(10, 38)}), {1, 1, 0, 0},
         "at block 10: 1 old blocks again"},
        {"a block skipped", 3 * kBlock, Join({Blocks(0, 5), Blocks(7, 38)}), {1, 0, 0, 1},
         "at block 6: 1 blocks skipped"},
        {"an old block in place of one that never plays", 3 * kBlock, Join({Blocks(0, 5), {5}, Blocks(7, 38)}),
         {1, 1, 0, 1}, "at block 6: 1 old blocks again, 1 blocks skipped"},
        {"two separate losses", 3 * kBlock, Join({Blocks(0, 5), Blocks(5, 20), Blocks(22, 38)}), {2, 1, 0, 1},
         "in 2 breaks of 39 blocks handed over [at block 6: 1 old blocks again; at block 21: 1 blocks skipped"},
        {"three stale periods in a row", 3 * kBlock, Join({Blocks(0, 9), {8, 9, 8}, Blocks(10, 38)}),
         {3, 3, 0, 0}, "lost 3 periods"},
        {"a period of silence in the middle", 3 * kBlock, Join({Blocks(0, 9), {kSilent}, Blocks(10, 38)}),
         {1, 0, 1, 0}, "at block 10: 1 periods of something else"},
        {"a loss right at the start", 3 * kBlock, Blocks(1, 38), {1, 0, 0, 1}, "at block 0: 1 blocks skipped"},
        {"the first block played twice", 3 * kBlock, Join({{0}, Blocks(0, 38)}), {1, 1, 0, 0},
         "at block 1: 1 old blocks again"},
        {"a loss at the end", 3 * kBlock, Blocks(0, 35), {1, 0, 0, 1}, "at block 36: the tone ended 1 blocks short"},
        {"a repeat among the last blocks", 3 * kBlock, Join({Blocks(0, 36), {36}, Blocks(37, 38)}), {1, 1, 0, 0},
         "at block 37: 1 old blocks again"},
        {"more than handed over", 3 * kBlock, Blocks(0, 39), {}, "more than the 39 blocks"},
        {"something else first", 3 * kBlock, Join({{kForeign}, Blocks(0, 38)}), {1, 0, 1, 0},
         "began with something other than its tone after 768 silent frames"},
        {"never the tone", 3 * kBlock, {}, {37, 0, 0, 37}, "never played its tone"},
    };
    const ToneSignal tone(kRate);
    for (const DacCase& c : cases) {
        SCOPED_TRACE(c.what);
        DacCheck check(tone, 8, kBlock);
        const std::vector<uint32_t> words = DacFrames(tone, 8, c.lead, c.blocks);
        check.Frames(words.data(), words.size() / DacCheck::kDacChannels);
        const DacCheck::Loss loss = check.Lost(kSwitches);
        EXPECT_EQ(check.MissingBlocks(kSwitches), c.loss.periods);
        EXPECT_EQ(loss.old, c.loss.old);
        EXPECT_EQ(loss.foreign, c.loss.foreign);
        EXPECT_EQ(loss.skipped, c.loss.skipped);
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
// second on the inputs must follow the pattern without a gap. A break counts its
// own blocks, and the check takes up the pattern where it went on.
TEST(InputCheckTest, CountsTheBlocksThatBreakThePatternAndGoesOnFromThere)
{
    const InputPattern pattern(4801);
    constexpr uint32_t kBlocks = 12;
    struct Case {
        const char* what;
        std::vector<int> steps;  // blocks the pattern moves on after each block (1 when the list ends)
        uint64_t broken;
        const char* problem;
    } cases[] = {
        {"continuous", {}, 0, ""},
        {"a block left out", {1, 1, 1, 2}, 1, "1 input blocks differ from the fed pattern (512 samples), at block 4"},
        {"a block read twice", {1, 1, 1, 1, 1, 0}, 1, "at block 6;"},
        {"two separate breaks", {1, 1, 2, 1, 1, 1, 1, 1, -1}, 2, "at block 3, 9;"},
        {"a break in the last block", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, 1, "at block 11;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputCheck check(pattern);
        check.Begin();
        std::vector<int32_t> left(kBlock, 0x12345600);
        std::vector<int32_t> right(kBlock, 0x12345600);
        int64_t at = 777;
        for (uint32_t block = 0; block < kBlocks; ++block) {
            if (block > 0) {
                for (uint32_t j = 0; j < kBlock; ++j) {
                    left[j] = pattern.Sample(0, static_cast<uint32_t>((at + j) % pattern.Frames()));
                    right[j] = pattern.Sample(1, static_cast<uint32_t>((at + j) % pattern.Frames()));
                }
                at += kBlock * (block < c.steps.size() ? c.steps[block] : 1);
            }
            const int32_t* channels[] = {left.data(), right.data()};
            check.Block(channels, 2, kBlock);
        }
        EXPECT_EQ(check.BrokenBlocks(), c.broken);
        const std::string problem = check.Problem();
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

} // namespace
} // namespace asiohost
