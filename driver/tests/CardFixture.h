// Simulated boards plugged into the platform's plug-and-play manager, and the
// driver loaded through its entry routine, as the operating system would do it.
//
// The driver's globals (the card table, the control device) live for the process:
// every test runs in a process of its own (gtest_discover_tests), so each starts
// with a freshly loaded driver.
#pragma once

#include "driver/adapter/Driver.h"
#include "driver/hardware/Envy24Registers.h"
#include "cardhost/SimulatedCard.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace krv5test {

using cardhost::SimulatedCard;

class CardTest : public ::testing::Test {
protected:
    // The cards' system threads must not run on into boards that are gone.
    ~CardTest() override;
    void SetUp() override;

    // Loads the driver through DriverEntry, once per process.
    static PDRIVER_OBJECT Driver();

    // A board in the next slot with the driver added for it, not yet started.
    SimulatedCard& AddCard(const sim::BoardConfig& config = {});
    // Starts an added card with its first portRanges port ranges, and waits for its
    // system thread's first cycle. Whether that cycle found the wave miniport races
    // with the device start; a rate window it opened is undone, so that every test
    // starts from the same registers.
    NTSTATUS StartCard(SimulatedCard& card, size_t portRanges = 2);
    // Stops (or removes) a card as the plug-and-play manager would, running virtual
    // time meanwhile: the stop waits for the card's system thread to see it.
    NTSTATUS StopCard(SimulatedCard& card, bool remove = false);
    // AddCard and StartCard.
    NTSTATUS PlugCard(const sim::BoardConfig& config = {});

    SimulatedCard& Card(size_t index = 0) { return *cards_.at(index); }
    sim::Envy24htBoard& Board(size_t index = 0) { return Card(index).Board(); }
    // The hardware object of the index'th card in the driver's card table.
    static CHardware& Hardware(size_t index = 0);

private:
    std::vector<std::unique_ptr<SimulatedCard>> cards_;
};

// Decoded converter state.
uint16_t DacRegister(const sim::Envy24htBoard& board, unsigned reg);
uint16_t Ac97Register(const sim::Envy24htBoard& board, unsigned reg);
uint8_t ReceiverRegister(const sim::Envy24htBoard& board, unsigned reg);

uint8_t ControllerByte(const sim::Envy24htBoard& board, uint32_t offset);
uint8_t MultitrackByte(const sim::Envy24htBoard& board, uint32_t offset);

// The identifier the control device's card list gives its first card (a test
// failure, and 0, when it lists none).
ULONG FirstCardId(PFILE_OBJECT controlFile);

// The writes of an access log, in order.
std::vector<sim::PortAccess> Writes(const std::vector<sim::PortAccess>& log);

// The DAC word of an audible channel side at shadow level `level`.
constexpr uint16_t DacLevel(unsigned level)
{
    return static_cast<uint16_t>((level < 127 ? level : 127) + 0x180);
}
inline constexpr uint16_t DAC_MUTED = 0x100;

// One cycle of a card's system thread, in kernel clock units.
inline constexpr ULONGLONG SYSTEM_THREAD_CYCLE = 250 * 10'000;

} // namespace krv5test
