#include "cardhost/CardSystem.h"

#include "driver/adapter/Driver.h"

namespace cardhost {

const char* BoardModelName(uint16_t boardId)
{
    switch (boardId) {
    case 0x1145: return "Vantrel 7.1 Harbor";
    case 0x1147: return "Vantrel 5.1 Tundra";
    default: return "unknown board";
    }
}

CardSystem::~CardSystem() { Shutdown(); }

bool CardSystem::Start(const std::vector<sim::BoardConfig>& boards, std::vector<CardStartResult>* results,
                       std::string* error)
{
    NTSTATUS status = STATUS_UNSUCCESSFUL;
    driver_ = kernel::LoadDriver(DriverEntry, u"krv5", &status);
    if (driver_ == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "the driver did not load (status 0x%08X)", static_cast<unsigned>(status));
        *error = text;
        return false;
    }
    for (const sim::BoardConfig& config : boards) {
        const ULONG slot = static_cast<ULONG>(cards_.size());
        cards_.push_back(std::make_unique<SimulatedCard>(slot, config));
        SimulatedCard& card = *cards_.back();
        status = kernel::AddDevice(driver_, card.PhysicalDevice());
        if (NT_SUCCESS(status)) {
            status = kernel::StartDevice(card.PhysicalDevice(), card.Resources());
        }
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
        if (kernel::TopOfStack(card.PhysicalDevice()) != card.PhysicalDevice()) {
            kernel::RemoveDevice(card.PhysicalDevice());
        }
        kernel::DeletePhysicalDevice(card.PhysicalDevice());
    }
    cards_.clear();
    started_.clear();
    if (driver_ != nullptr) {
        kernel::UnloadDriver(driver_);
        driver_ = nullptr;
    }
}

} // namespace cardhost
