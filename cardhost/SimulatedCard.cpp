/*
 * Builds one simulated board and wires it into the kernel layer. Its controller and multitrack
 * blocks are mapped as port ranges at addresses derived from the slot, and a physical device is
 * created whose instance id carries the board id and slot. DMA goes to physical memory, and the
 * board's interrupt raises the slot's vector. The destructor unmaps both ranges, while
 * CardSystem's Shutdown deletes the physical device.
 */
#include "cardhost/SimulatedCard.h"

#include "cardhost/PhysicalMemoryBus.h"
#include "platform/kernel/host/Strings.h"
#include "platform/portcls/host/PortClsKs.h"

#include <cstdio>
#include <memory>

namespace cardhost {

namespace {

constexpr ULONG_PTR FIRST_PORT_BASE = 0xE000;
constexpr ULONG_PTR SLOT_PORT_SPAN = 0x100;
constexpr ULONG FIRST_INTERRUPT_VECTOR = 0x50;
constexpr ULONG INTERRUPT_LEVEL = 5;

std::u16string InstanceId(ULONG slot, uint16_t boardId)
{
    char text[64];
    // The board id fills the four hex digits of the subsystem field, and the slot follows as a
    // decimal instance number.
    std::snprintf(text, sizeof text, "PCI\\VEN_1412&DEV_1724&SUBSYS_%04X7A2C\\%u", boardId,
                  static_cast<unsigned>(slot));
    return kernel::ToU16(text);
}

} // namespace

// Members initialize in declaration order, so board_ exists before the two ranges bind to it, and
// controllerBase_ is set before multitrackBase_ reads it. For example, slot 1 puts the controller
// block at 0xE100 and the multitrack block right after it.
SimulatedCard::SimulatedCard(ULONG slot, const sim::BoardConfig& config)
    : slot_(slot),
      boardId_(config.boardId),
      board_(config),
      controller_(board_, sim::Block::Controller),
      multitrack_(board_, sim::Block::Multitrack),
      controllerBase_(FIRST_PORT_BASE + slot * SLOT_PORT_SPAN),
      multitrackBase_(controllerBase_ + sim::Envy24htBoard::kControllerBlockBytes)
{
    kernel::MapPortRange(controllerBase_, sim::Envy24htBoard::kControllerBlockBytes, &controller_);
    kernel::MapPortRange(multitrackBase_, sim::Envy24htBoard::kMultitrackBlockBytes, &multitrack_);

    kernel::PhysicalDeviceInfo info;
    info.description = u"Envy24HT PCI audio controller";
    info.instanceId = InstanceId(slot, config.boardId);
    info.driverKeyIndex = slot;
    info.address = slot;
    physicalDevice_ = kernel::CreatePhysicalDevice(info);

    // The board is a bus master on the machine's memory, and its interrupt line
    // reaches whatever the driver connected to the slot's vector.
    board_.ConnectBusMemory(std::make_shared<PhysicalMemoryBus>());
    const ULONG vector = InterruptVector();
    board_.SetInterruptListener([vector] { portcls::RaiseInterrupt(vector); });
}

SimulatedCard::~SimulatedCard()
{
    kernel::UnmapPortRange(controllerBase_);
    kernel::UnmapPortRange(multitrackBase_);
}

kernel::HardwareResources SimulatedCard::Resources(size_t portRanges) const
{
    const kernel::PortResource ranges[] = {
        {controllerBase_, sim::Envy24htBoard::kControllerBlockBytes},
        {multitrackBase_, sim::Envy24htBoard::kMultitrackBlockBytes},
    };
    kernel::HardwareResources resources;
    // Copies the first portRanges entries; passing 1 gives the controller range alone.
    resources.ports.assign(ranges, ranges + portRanges);
    resources.interrupts.push_back({InterruptVector(), INTERRUPT_LEVEL});
    return resources;
}

// Slot 0 uses 0x50, and slot 3 uses 0x53.
ULONG SimulatedCard::InterruptVector() const { return FIRST_INTERRUPT_VECTOR + slot_; }

std::u16string SimulatedCard::SettingsKeyPath() const
{
    return kernel::DriverKeyPath(physicalDevice_) + u"\\Settings";
}

} // namespace cardhost
