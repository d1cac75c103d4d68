// Several callers programming converters at once: each serial or parallel transfer
// must reach its chip whole.
#include "driver/tests/CardFixture.h"

#include <thread>

namespace krv5test {
namespace {

constexpr int CALLS_PER_THREAD = 150;

class ConcurrencyTest : public CardTest, public testing::WithParamInterface<int> {};

// Thread t owns output channel t % 6 (and AC'97 line t % 4 for its parallel writes),
// so the final state of every channel is that thread's last call.
TEST_P(ConcurrencyTest, TransfersOfConcurrentCallersDoNotInterleave)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    CHardware& hardware = Hardware();
    const int threadCount = GetParam();

    std::vector<std::thread> callers;
    for (int t = 0; t < threadCount; ++t) {
        callers.emplace_back([&hardware, t] {
            const ULONG channel = t % OUT_CHANNEL_COUNT;
            for (int call = 0; call < CALLS_PER_THREAD; ++call) {
                hardware.SetOutVolume(channel, (call * 7 + t) % 128, STEREO_SET_LEFT);
                hardware.SetOutVolume(channel, (call * 5 + t) % 128, STEREO_SET_RIGHT);
                if (call % 10 == 0) {
                    hardware.SetAc97Volume(t % AC97_LINE_COUNT, call % 32, STEREO_SET_BOTH);
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }

    const sim::Envy24htBoard& board = Board();
    EXPECT_EQ(board.MalformedTransfers(), 0u) << testing::PrintToString(board.MalformedTransferLog());

    const struct {
        unsigned left;
        int right; // -1: the channel has one register
    } registers[OUT_CHANNEL_COUNT] = {{0, 1}, {2, 3}, {4, -1}, {5, -1}, {6, 7}, {8, -1}};
    for (int t = 0; t < threadCount; ++t) {
        const ULONG channel = t % OUT_CHANNEL_COUNT;
        EXPECT_EQ(DacRegister(board, registers[channel].left),
                  DacLevel(hardware.GetOutVolume(channel, STEREO_LEFT_SIDE)))
            << "channel " << channel;
        if (registers[channel].right >= 0) {
            EXPECT_EQ(DacRegister(board, registers[channel].right),
                      DacLevel(hardware.GetOutVolume(channel, STEREO_RIGHT_SIDE)))
                << "channel " << channel;
        }
        const unsigned ac97Registers[AC97_LINE_COUNT] = {0x12, 0x16, 0x10, 0x0E};
        const ULONG line = t % AC97_LINE_COUNT;
        EXPECT_EQ(Ac97Register(board, ac97Registers[line]), hardware.ac97Volume[line]) << "line " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, ConcurrencyTest, testing::Values(2, 4));

// The front-jack switch shares the GPIO shadow with the serial lines.
TEST_F(CardTest, FrontJackSwitchesDuringTransfersLeaveThemWhole)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    CHardware& hardware = Hardware();
    std::thread volumes([&hardware] {
        for (int call = 0; call < CALLS_PER_THREAD; ++call) {
            hardware.SetOutVolume(OUT_FRONT, call % 128, STEREO_SET_BOTH);
        }
    });
    for (int call = 0; call < CALLS_PER_THREAD * 4; ++call) {
        hardware.SetFrontjack(call % 2);
    }
    volumes.join();

    const sim::Envy24htBoard& board = Board();
    EXPECT_EQ(board.MalformedTransfers(), 0u) << testing::PrintToString(board.MalformedTransferLog());
    EXPECT_EQ(DacRegister(board, 0), DacLevel((CALLS_PER_THREAD - 1) % 128));
    EXPECT_EQ((board.GpioLevels() >> 14) & 1, hardware.frontjack);
}

} // namespace
} // namespace krv5test
