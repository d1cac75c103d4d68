// A simulated board plugged into the platform's bus, as the operating system
// would find a card: its two register blocks mapped at the port bases of its
// slot and a physical device object for it. No test framework here, so that the
// fuzz targets plug boards the same way the tests do.
#pragma once

#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/PortBus.h"
#include "sim/envy24ht/Envy24htBoard.h"

#include <string>

namespace krv5test {

// One board on the bus: its controller and multitrack blocks mapped at the two
// port bases of its slot, and the bus's physical device object for it.
class SimulatedCard {
public:
    SimulatedCard(ULONG slot, const sim::BoardConfig& config);
    ~SimulatedCard();
    SimulatedCard(const SimulatedCard&) = delete;
    SimulatedCard& operator=(const SimulatedCard&) = delete;

    sim::Envy24htBoard& Board() { return board_; }
    PDEVICE_OBJECT PhysicalDevice() const { return physicalDevice_; }
    PDEVICE_OBJECT FunctionalDevice() const { return kernel::TopOfStack(physicalDevice_); }
    // The first portRanges of the card's two port ranges, as a device start hands them.
    kernel::HardwareResources Resources(size_t portRanges = 2) const;
    // "\Registry\Machine\...\Settings" of the card's driver key.
    std::u16string SettingsKeyPath() const;

private:
    class BlockRange final : public kernel::IPortRange {
    public:
        BlockRange(sim::Envy24htBoard& board, sim::Block block) : board_(board), block_(block) {}
        ULONG Read(ULONG offset, unsigned width) override { return board_.Read(block_, offset, width); }
        void Write(ULONG offset, unsigned width, ULONG value) override { board_.Write(block_, offset, width, value); }

    private:
        sim::Envy24htBoard& board_;
        sim::Block block_;
    };

    sim::Envy24htBoard board_;
    BlockRange controller_;
    BlockRange multitrack_;
    ULONG_PTR controllerBase_;
    ULONG_PTR multitrackBase_;
    PDEVICE_OBJECT physicalDevice_;
};

} // namespace krv5test
