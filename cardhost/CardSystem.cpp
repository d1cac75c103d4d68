/*
 * Loads the driver through its entry routine, builds one simulated card per board configuration
 * and takes each card through add and start, recording per slot whether it started. Shutdown
 * undoes this: it powers started cards down, removes the driver's device where one was added,
 * deletes each physical device and unloads the driver last. Pin name text is written to the
 * registry before the driver loads.
 */
#include "cardhost/CardSystem.h"

#include "common/PinNames.h"
#include "driver/adapter/Driver.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <cstdio>

namespace cardhost {

void RegisterPinNames()
{
    constexpr char kMediaCategories[] = "\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaCategories\\";
    for (const krv5::OwnPinName& own : krv5::kOwnPinNames) {
        const kswire::Guid& g = own.name;
        // Room for the prefix plus the 38 characters of a braced GUID (32 hex digits, 4 dashes and
        // 2 braces); sizeof kMediaCategories already counts the terminator.
        char key[sizeof kMediaCategories + 38];
        std::snprintf(key, sizeof key, "%s{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", kMediaCategories,
                      static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2],
                      g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
        kernel::Registry::SetString(kernel::ToU16(key), u"Name", kernel::ToU16(own.text));
    }
}

CardSystem::~CardSystem() { Shutdown(); }

bool CardSystem::Start(const std::vector<sim::BoardConfig>& boards, std::vector<CardStartResult>* results,
                       std::string* error)
{
    RegisterPinNames();
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    driver_ = kernel::LoadDriver(DriverEntry, u"krv5", &status);
    if (driver_ == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "the driver did not load (status 0x%08X)", static_cast<unsigned>(status));
        *error = text;
        return false;
    }
    for (const sim::BoardConfig& config : boards) {
        // Slots are dense indices that match positions in cards_ and started_, so the first board
        // is slot 0.
        const ULONG slot = static_cast<ULONG>(cards_.size());
        cards_.push_back(std::make_unique<SimulatedCard>(slot, config));
        SimulatedCard& card = *cards_.back();
        status = kernel::AddDevice(driver_, card.PhysicalDevice());
        if (NT_SUCCESS(status)) {
            status = kernel::StartDevice(card.PhysicalDevice(), card.Resources());
        }
        // A board that failed to start still stays in cards_, so Shutdown can delete its physical
        // device.
        started_.push_back(NT_SUCCESS(status));
        results->push_back({slot, config.boardId, status});
    }
    return true;
}

void CardSystem::Shutdown()
{
    for (size_t i = 0; i < cards_.size(); ++i) {
        SimulatedCard& card = *cards_[i];
        if (started_[i]) {
            kernel::SetDevicePowerState(card.PhysicalDevice(), PowerDeviceD3);
        }
        // Something sits above the physical device only when AddDevice attached the driver, so
        // only then is there a device to remove.
        if (kernel::TopOfStack(card.PhysicalDevice()) != card.PhysicalDevice()) {
            kernel::RemoveDevice(card.PhysicalDevice());
        }
        kernel::DeletePhysicalDevice(card.PhysicalDevice());
    }
    cards_.clear();
    started_.clear();
    // Clearing the vectors and nulling the driver let a second call, such as the destructor's
    // after an explicit Shutdown, find nothing left to do.
    if (driver_ != nullptr) {
        kernel::UnloadDriver(driver_);
        driver_ = nullptr;
    }
}

} // namespace cardhost
