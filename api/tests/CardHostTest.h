// A card host inside the test process: the driver on simulated boards, served on a
// loopback port that KRV5Api finds through KRV5_CARD, exactly as krv5-card does it.
//
// The driver's globals (its card table, the control device) live for the process:
// every test runs in a process of its own (gtest_discover_tests).
#pragma once

#include "api/tests/CountingBackend.h"
#include "cardhost/CardServer.h"
#include "cardhost/CardSystem.h"
#include "cardhost/KernelBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krv5test {

inline constexpr uint16_t kBoardId71 = 0x1145;
inline constexpr uint16_t kBoardId51 = 0x1147;

class CardHostTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Powers the boards, loads the driver, serves it on 127.0.0.1 at any free port
    // and points KRV5_CARD there.
    void StartCardHost(const std::vector<sim::BoardConfig>& boards);
    // The card host goes away: its sessions end, so clients' calls fail.
    void StopServing();
    // Points KRV5_CARD at a loopback port that refuses connections.
    void PointAtNoCardHost();

    sim::Envy24htBoard& Board(size_t index = 0) { return cards_.Card(index).Board(); }
    CountingBackend& Backend() { return *counting_; }

private:
    cardhost::CardSystem cards_;
    std::unique_ptr<cardhost::KernelBackend> kernel_;
    std::unique_ptr<CountingBackend> counting_;
    std::unique_ptr<cardhost::CardServer> server_;
    int refusingSocket_ = -1;
};

} // namespace krv5test
