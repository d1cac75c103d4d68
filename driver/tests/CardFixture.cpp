#include "driver/tests/CardFixture.h"

#include "platform/kernel/host/Strings.h"

namespace krv5test {

namespace {

constexpr ULONG_PTR FIRST_PORT_BASE = 0xE000;
constexpr ULONG_PTR SLOT_PORT_SPAN = 0x100;

} // namespace

SimulatedCard::SimulatedCard(ULONG slot, const sim::BoardConfig& config)
    : board_(config),
      controller_(board_, sim::Block::Controller),
      multitrack_(board_, sim::Block::Multitrack),
      controllerBase_(FIRST_PORT_BASE + slot * SLOT_PORT_SPAN),
      multitrackBase_(controllerBase_ + sim::Envy24htBoard::kControllerBlockBytes)
{
    kernel::MapPortRange(controllerBase_, sim::Envy24htBoard::kControllerBlockBytes, &controller_);
    kernel::MapPortRange(multitrackBase_, sim::Envy24htBoard::kMultitrackBlockBytes, &multitrack_);

    kernel::PhysicalDeviceInfo info;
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
    return kernel::DriverKeyPath(physicalDevice_) + u"\\Settings";
}

void CardTest::SetUp()
{
    ASSERT_NE(Driver(), nullptr);
}

PDRIVER_OBJECT CardTest::Driver()
{
    static const PDRIVER_OBJECT driver = [] {
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        const PDRIVER_OBJECT loaded = kernel::LoadDriver(DriverEntry, u"krv5", &status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        return loaded;
    }();
    return driver;
}

SimulatedCard& CardTest::AddCard(const sim::BoardConfig& config)
{
    cards_.push_back(std::make_unique<SimulatedCard>(static_cast<ULONG>(cards_.size()), config));
    SimulatedCard& card = *cards_.back();
    EXPECT_EQ(kernel::AddDevice(Driver(), card.PhysicalDevice()), STATUS_SUCCESS);
    return card;
}

NTSTATUS CardTest::StartCard(SimulatedCard& card, size_t portRanges)
{
    return kernel::StartDevice(card.PhysicalDevice(), card.Resources(portRanges));
}

NTSTATUS CardTest::PlugCard(const sim::BoardConfig& config)
{
    return StartCard(AddCard(config));
}

CHardware& CardTest::Hardware(size_t index)
{
    EXPECT_LT(index, g_Adapters.count);
    return *g_Adapters.entries[index]->GetHardware();
}

uint16_t DacRegister(const sim::Envy24htBoard& board, unsigned reg)
{
    return board.DacAdcCodec().registers[reg];
}

uint16_t Ac97Register(const sim::Envy24htBoard& board, unsigned reg)
{
    return board.Ac97Codec().registers[reg];
}

uint8_t ReceiverRegister(const sim::Envy24htBoard& board, unsigned reg)
{
    return board.SpdifReceiver().registers[reg];
}

uint8_t ControllerByte(const sim::Envy24htBoard& board, uint32_t offset)
{
    return board.RegisterByte(sim::Block::Controller, offset);
}

uint8_t MultitrackByte(const sim::Envy24htBoard& board, uint32_t offset)
{
    return board.RegisterByte(sim::Block::Multitrack, offset);
}

std::vector<sim::PortAccess> Writes(const std::vector<sim::PortAccess>& log)
{
    std::vector<sim::PortAccess> writes;
    for (const sim::PortAccess& access : log) {
        if (access.write) {
            writes.push_back(access);
        }
    }
    return writes;
}

} // namespace krv5test
