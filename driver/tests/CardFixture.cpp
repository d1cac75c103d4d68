/*
 * Loads the driver once per process through its entry routine, then lets each test add simulated
 * boards to the host plug-and-play manager, start them, and stop or remove them while virtual time
 * runs. Starting a card waits for the system threads to block, then undoes any rate-measurement
 * window the first thread cycle opened, so every test sees the same registers. The destructor
 * again waits for the system threads before the boards are destroyed. Free helpers read codec,
 * receiver and register-block state from a board, ask the control device for its first card, and
 * reduce an access log to its writes.
 */
#include "driver/tests/CardFixture.h"

#include "driver/adapter/AdapterCommon.h"
#include "common/ControlProtocol.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/portcls/host/PortClsInspect.h"

#include <chrono>
#include <future>
#include <thread>

namespace krv5test {

void CardTest::SetUp()
{
    // A fatal assertion here stops the test body, so no test runs AddDevice or a control request
    // against a driver that failed to load.
    ASSERT_NE(Driver(), nullptr);
}

PDRIVER_OBJECT CardTest::Driver()
{
    // The function-local static runs the load only once per process, and every later call returns
    // the same pointer; if that load returned null, each later SetUp in the process fails too.
    static const PDRIVER_OBJECT driver = [] {
        // Starts as a failure, so the expectation below fails unless LoadDriver overwrites it with
        // success.
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        const PDRIVER_OBJECT loaded = kernel::LoadDriver(DriverEntry, u"krv5", &status);
        EXPECT_EQ(status, STATUS_SUCCESS);
        return loaded;
    }();
    return driver;
}

SimulatedCard& CardTest::AddCard(const sim::BoardConfig& config)
{
    // The slot number is the count of cards added before, so the first card gets slot 0 and the
    // second slot 1; the unique_ptrs keep the returned reference valid as the vector grows.
    cards_.push_back(std::make_unique<SimulatedCard>(static_cast<ULONG>(cards_.size()), config));
    SimulatedCard& card = *cards_.back();
    // The driver is only added for the device here; the card is not started until StartCard.
    EXPECT_EQ(kernel::AddDevice(Driver(), card.PhysicalDevice()), STATUS_SUCCESS);
    return card;
}

namespace {

void DiscardStartupRateWindow(CHardware& hardware)
{
    // There is nothing to undo when the first cycle opened no measuring window.
    if (!hardware.measuring) {
        return;
    }
    // Stops the record channel the measurement runs on, which has no partner and no stream.
    hardware.StopDma(DMA_RECORD, DMA_NO_PARTNER, DMA_NO_STREAM);
    // Gives back the rate code a calibration window forced, as a stream would.
    hardware.YieldCalibrationRate();
    // Cleared last, so a second call finds nothing left to discard.
    hardware.measuring = FALSE;
}

} // namespace

CardTest::~CardTest()
{
    // cards_ is destroyed after this body runs, so the system threads must be parked before their
    // boards go away.
    EXPECT_TRUE(kernel::WaitForSystemThreadsBlocked());
}

NTSTATUS CardTest::StartCard(SimulatedCard& card, size_t portRanges)
{
    // The resources hold only the card's first portRanges port ranges; the default is 2.
    const NTSTATUS status = kernel::StartDevice(card.PhysicalDevice(), card.Resources(portRanges));
    // Lets the system thread finish its first cycle before its measuring state is looked at.
    EXPECT_TRUE(kernel::WaitForSystemThreadsBlocked());
    // Whether the thread's first window opened before the wave miniport existed is a
    // race; every card drops it, listed or not (a fifth card is not listed).
    if (const PADAPTERPOWERMANAGEMENT power = portcls::RegisteredPowerManagement(card.FunctionalDevice())) {
        PADAPTERCOMMON adapter = nullptr;
        // The adapter object is reached through the power-management interface the driver
        // registered for the functional device; a card with none registered, or whose query fails,
        // is left as it is.
        if (NT_SUCCESS(power->QueryInterface(IID_IAdapterCommon, reinterpret_cast<PVOID*>(&adapter)))) {
            DiscardStartupRateWindow(*adapter->GetHardware());
            // Balances the reference that QueryInterface added.
            adapter->Release();
        }
    }
    // The device start's own status is returned; a failed start still gets the wait and the
    // discard attempt.
    return status;
}

NTSTATUS CardTest::StopCard(SimulatedCard& card, bool remove)
{
    const PDEVICE_OBJECT device = card.PhysicalDevice();
    const auto done = std::make_shared<std::promise<NTSTATUS>>();
    std::future<NTSTATUS> status = done->get_future();
    // The stop runs on a thread of its own because it blocks until the card's system thread sees
    // it, and that thread only moves while this thread runs virtual time.
    std::thread pnp([done, device, remove] {
        done->set_value(remove ? kernel::RemoveDevice(device) : kernel::StopDevice(device));
    });
    // Real time only bounds a failure; cycles may pass before the stop reaches the thread.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (status.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // Each pass advances virtual time by one system-thread cycle; the loop gives up when
        // RunVirtualTime returns false or after 30 seconds of wall time.
        if (!kernel::RunVirtualTime(SYSTEM_THREAD_CYCLE) || std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the card's device request did not end";
            // The thread may still block inside the stop, so it is detached rather than joined; it
            // holds its own share of the promise and a copy of the device pointer.
            pnp.detach();
            return STATUS_UNSUCCESSFUL;
        }
    }
    // The future is already ready here, so the join returns at once.
    pnp.join();
    return status.get();
}

NTSTATUS CardTest::PlugCard(const sim::BoardConfig& config)
{
    return StartCard(AddCard(config));
}

CHardware& CardTest::Hardware(size_t index)
{
    // index counts entries of the driver's card table, g_Adapters, which is not the fixture's
    // cards_.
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

ULONG FirstCardId(PFILE_OBJECT controlFile)
{
    ICEAPI_CARDLIST list = {};
    EXPECT_EQ(kernel::DeviceIoControl(controlFile, ICEAPI_ENUM_CARDS, nullptr, 0, &list, sizeof list).status,
              STATUS_SUCCESS);
    EXPECT_GE(list.count, 1u);
    // Returns 0 for an empty list, after the expectation above has already recorded the failure.
    return list.count ? list.cards[0] : 0;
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
    // Reads are dropped; the writes keep their order.
    for (const sim::PortAccess& access : log) {
        if (access.write) {
            writes.push_back(access);
        }
    }
    return writes;
}

} // namespace krv5test
