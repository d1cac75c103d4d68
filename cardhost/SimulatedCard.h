// One simulated board on the bus: its controller and multitrack blocks answer the
// two port ranges of its slot, and the bus has a physical device object for it
// that the plug-and-play manager can hand to the driver.
#pragma once

#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/PortBus.h"
#include "sim/envy24ht/Envy24htBoard.h"

#include <string>

namespace cardhost {

class SimulatedCard {
public:
    SimulatedCard(ULONG slot, const sim::BoardConfig& config);
    ~SimulatedCard();
    SimulatedCard(const SimulatedCard&) = delete;
    SimulatedCard& operator=(const SimulatedCard&) = delete;

    sim::Envy24htBoard& Board() { return board_; }
    const sim::Envy24htBoard& Board() const { return board_; }
    ULONG Slot() const { return slot_; }
    uint16_t BoardId() const { return boardId_; }
    PDEVICE_OBJECT PhysicalDevice() const { return physicalDevice_; }
    PDEVICE_OBJECT FunctionalDevice() const { return kernel::TopOfStack(physicalDevice_); }
    // The first portRanges of the card's two port ranges and its interrupt, as a
    // device start hands them to the driver.
    kernel::HardwareResources Resources(size_t portRanges = 2) const;
    // The interrupt vector of the card's slot.
    ULONG InterruptVector() const;
    // The Settings key under the card's driver key.
    std::u16string SettingsKeyPath() const;

private:
    class BlockRange final : public kernel::IPortRange {
    public:
        BlockRange(sim::Envy24htBoard& board, sim::Block block) : board_(board), block_(block) {}
        ULONG Read(ULONG offset, unsigned width) override { return board_.Read(block_, offset, width); }
        void Write(ULONG offset, unsigned width, ULONG value) override
        {
            board_.Write(block_, offset, width, value);
        }

    private:
        sim::Envy24htBoard& board_;
        sim::Block block_;
    };

    ULONG slot_;
    uint16_t boardId_;
    sim::Envy24htBoard board_;
    BlockRange controller_;
    BlockRange multitrack_;
    ULONG_PTR controllerBase_;
    ULONG_PTR multitrackBase_;
    PDEVICE_OBJECT physicalDevice_;
};

} // namespace cardhost
