// The machine krv5-card simulates: the driver loaded once through its entry
// routine, and each simulated board added and started as the operating system
// would; at the end each card goes to low power (which saves its settings) and is
// removed.
#pragma once

#include "cardhost/SimulatedCard.h"

#include <memory>
#include <string>
#include <vector>

namespace cardhost {

struct CardStartResult {
    unsigned slot;
    uint16_t boardId;
    NTSTATUS status;
};

class CardSystem {
public:
    CardSystem() = default;
    ~CardSystem();
    CardSystem(const CardSystem&) = delete;
    CardSystem& operator=(const CardSystem&) = delete;

    // Loads the driver and plugs one board per configuration. False (with a
    // message) when the driver does not load; a board that fails to start is
    // reported in the results and stays unplugged from the driver's view.
    bool Start(const std::vector<sim::BoardConfig>& boards, std::vector<CardStartResult>* results,
               std::string* error);
    // Powers every card down (its settings are saved on the way), removes it and
    // unloads the driver. Called by the destructor too.
    void Shutdown();

    size_t CardCount() const { return cards_.size(); }
    SimulatedCard& Card(size_t index) { return *cards_.at(index); }

private:
    PDRIVER_OBJECT driver_ = nullptr;
    std::vector<std::unique_ptr<SimulatedCard>> cards_;
    std::vector<bool> started_;
};

// Does what the driver package's installation does for the pin names: registers
// the display text of each of the card's own pin name identifiers under the media
// categories, where the pin name property looks. Start calls it.
void RegisterPinNames();

} // namespace cardhost
