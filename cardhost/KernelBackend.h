// The device backend of krv5-card: requests go through the kernel layer's I/O
// manager to the loaded driver, board queries to the simulated boards.
#pragma once

#include "cardhost/CardSystem.h"
#include "cardhost/DeviceBackend.h"

namespace cardhost {

class KernelBackend final : public DeviceBackend {
public:
    explicit KernelBackend(CardSystem& cards) : cards_(cards) {}

    int32_t Open(const std::string& path, Handle* handle) override;
    void Close(Handle handle) override;
    void Control(Handle handle, IoRequest request, IoDone done) override;
    void Cancel(Handle handle) override;
    // cardIndex: the slot in the low 16 bits; bit 16 asks for JSON instead of text.
    int32_t DescribeBoard(uint32_t cardIndex, std::string* text) override;

private:
    CardSystem& cards_;
};

inline constexpr uint32_t kBoardQueryJson = 0x10000;

} // namespace cardhost
