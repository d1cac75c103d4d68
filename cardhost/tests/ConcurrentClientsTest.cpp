// Several clients of one card host change output volumes at once, through the
// socket, the I/O manager and the driver; the converter must never see a garbled
// or mixed transfer, and every client's last word must be what the codec holds.
#include "cardhost/CardServer.h"
#include "cardhost/CardSystem.h"
#include "cardhost/KernelBackend.h"
#include "platform/kernel/host/Clock.h"
#include "transport/ControlClient.h"

#include "common/ControlProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace cardhost {
namespace {

constexpr char kDevice[] = "\\\\.\\KRV5Cntrl";
constexpr unsigned kClients = 4;
constexpr auto kSoak = std::chrono::seconds(10);

TEST(ConcurrentClients, VolumeChangesFromFourClientsNeverGarbleAConverterTransfer)
{
    // Real time, as krv5-card runs: serial bits take their microseconds.
    kernel::SetClockMode(kernel::ClockMode::Real);
    CardSystem cards;
    std::vector<CardStartResult> results;
    std::string error;
    ASSERT_TRUE(cards.Start({sim::BoardConfig{}}, &results, &error)) << error;
    ASSERT_EQ(results.at(0).status, 0);
    KernelBackend backend(cards);
    CardServer server(backend);
    transport::CardAddress any;
    any.port = 0;
    ASSERT_TRUE(server.Start(any, &error)) << error;

    std::atomic<unsigned> requests{0};
    std::atomic<bool> failed{false};
    uint32_t lastLevel[kClients] = {};
    const auto deadline = std::chrono::steady_clock::now() + kSoak;
    std::vector<std::thread> clients;
    for (unsigned c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            auto client = transport::ControlClient::Open(server.Address(), kDevice, &error);
            ICEAPI_CARDLIST list{};
            if (!client || client->Call(ICEAPI_ENUM_CARDS, nullptr, 0, &list, sizeof list).status != 0) {
                failed = true;
                return;
            }
            ICEAPI_PARAM record{};
            record.card = list.cards[0];
            record.set = 1;
            // Each client owns a channel and a side, so its last value is checkable.
            record.index = c;
            record.mode = 2;
            for (uint32_t level = 0; std::chrono::steady_clock::now() < deadline; level = (level + 7) % 128) {
                record.value = level;
                if (client->Call(ICEAPI_OUT_VOLUME, &record, sizeof record, &record, sizeof record).status != 0) {
                    failed = true;
                }
                ++requests;
                lastLevel[c] = level;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    server.Stop();

    const sim::Envy24htBoard& board = cards.Card(0).Board();
    EXPECT_FALSE(failed);
    EXPECT_GT(requests.load(), kClients * 100u) << "the soak hardly ran";
    EXPECT_EQ(board.MalformedTransfers(), 0u);
    for (const std::string& line : board.MalformedTransferLog()) {
        ADD_FAILURE() << line;
    }
    // Left DAC register of front, rear, center and LFE.
    const unsigned leftRegister[kClients] = {0, 2, 4, 5};
    for (unsigned c = 0; c < kClients; ++c) {
        EXPECT_EQ(board.DacAdcCodec().registers[leftRegister[c]], lastLevel[c] + 0x180) << "client " << c;
    }
    RecordProperty("requests", static_cast<int>(requests.load()));
}

} // namespace
} // namespace cardhost
