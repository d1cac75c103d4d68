// The S/PDIF receiver as its chip takes serial frames: the chip address byte 0x20,
// a register number and a value (24 bits), or the first two bytes alone (16 bits),
// which only set the chip's register pointer.
#pragma once

#include "sim/envy24ht/ConverterStates.h"
#include "sim/envy24ht/MalformedLog.h"
#include "sim/envy24ht/SerialChip.h"

#include <string>

namespace sim {

class SpdifReceiver final : public SerialChip {
public:
    static constexpr uint8_t kChipAddress = 0x20;
    static constexpr unsigned kFrameBits = 24;
    static constexpr unsigned kAddressOnlyBits = 16;

    explicit SpdifReceiver(MalformedLog& log) : log_(log) {}

    const SpdifReceiverState& State() const { return state_; }

    std::string_view Name() const override { return "S/PDIF receiver"; }
    bool Listening() const override { return true; }
    void End(const SerialTransfer& transfer) override;

private:
    static std::string FrameFault(const SerialTransfer& transfer);
    void Store(const SerialTransfer& transfer);

    MalformedLog& log_;
    SpdifReceiverState state_{};
};

}  // namespace sim
