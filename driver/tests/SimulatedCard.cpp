/*
 * Places one simulated board on the platform's port bus and plug-and-play layer for a given slot.
 * The constructor maps the board's controller and multitrack register blocks as two adjacent port
 * ranges at a per-slot base. Each range is served by a BlockRange that forwards reads and writes
 * into the board. It then creates a physical device whose instance id ends in the slot number.
 * Resources hands those same ranges and a fixed interrupt to a device start, SettingsKeyPath names
 * the registry key for the driver's settings, and the destructor unmaps both ranges.
 */
#include "driver/tests/SimulatedCard.h"

#include "platform/kernel/host/Strings.h"

namespace krv5test {

namespace {

constexpr ULONG_PTR FIRST_PORT_BASE = 0xE000;
constexpr ULONG_PTR SLOT_PORT_SPAN = 0x100;

} // namespace

// Members are built in declaration order: board_ first, because both BlockRange members keep a
// reference to it, and controllerBase_ before multitrackBase_, which is derived from it. Example:
// slot 2 puts the controller block at 0xE200 and the multitrack block right after it.
SimulatedCard::SimulatedCard(ULONG slot, const sim::BoardConfig& config)
    : board_(config),
      controller_(board_, sim::Block::Controller),
      multitrack_(board_, sim::Block::Multitrack),
      controllerBase_(FIRST_PORT_BASE + slot * SLOT_PORT_SPAN),
      multitrackBase_(controllerBase_ + sim::Envy24htBoard::kControllerBlockBytes)
{
    // The bus keeps the addresses of controller_ and multitrack_, which is one reason copying the
    // card is deleted.
    kernel::MapPortRange(controllerBase_, sim::Envy24htBoard::kControllerBlockBytes, &controller_);
    kernel::MapPortRange(multitrackBase_, sim::Envy24htBoard::kMultitrackBlockBytes, &multitrack_);

    kernel::PhysicalDeviceInfo info;
    // The slot number makes each card's instance id distinct; it is also used as the driver key
    // index and the bus address.
    info.instanceId = u"PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C\\" + kernel::ToU16(std::to_string(slot));
    info.driverKeyIndex = slot;
    info.address = slot;
    physicalDevice_ = kernel::CreatePhysicalDevice(info);
}

SimulatedCard::~SimulatedCard()
{
    kernel::UnmapPortRange(controllerBase_);
    kernel::UnmapPortRange(multitrackBase_);
}

// The first portRanges entries of the two ranges are copied, so 1 hands only the controller range.
// StartupTest uses this to provoke a configuration error.
kernel::HardwareResources SimulatedCard::Resources(size_t portRanges) const
{
    const kernel::PortResource ranges[] = {
        {controllerBase_, sim::Envy24htBoard::kControllerBlockBytes},
        {multitrackBase_, sim::Envy24htBoard::kMultitrackBlockBytes},
    };
    kernel::HardwareResources resources;
    resources.ports.assign(ranges, ranges + portRanges);
    resources.interrupts.push_back({0x50, 5});
    return resources;
}

std::u16string SimulatedCard::SettingsKeyPath() const
{
    // Each card's settings sit under its own driver key, which is why preloaded values reach only
    // that card.
    return kernel::DriverKeyPath(physicalDevice_) + u"\\Settings";
}

} // namespace krv5test
