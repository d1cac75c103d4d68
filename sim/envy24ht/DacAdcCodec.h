// The DAC/ADC codec as its chip takes serial words: 16 bits, most significant
// first, a 7-bit register number over a 9-bit value. While its reset line is low
// it holds every register at 0 and does not listen to the serial link.
#pragma once

#include "sim/envy24ht/ConverterStates.h"
#include "sim/envy24ht/MalformedLog.h"
#include "sim/envy24ht/SerialChip.h"

namespace sim {

class DacAdcCodec final : public SerialChip {
public:
    static constexpr unsigned kWordBits = 16;

    DacAdcCodec(MalformedLog& log, bool resetLineHigh);

    void SetResetLine(bool high);
    const DacAdcCodecState& State() const { return state_; }

    std::string_view Name() const override { return "DAC/ADC codec"; }
    bool Listening() const override { return !state_.inReset; }
    void End(const SerialTransfer& transfer) override;

private:
    void Store(uint16_t word);

    MalformedLog& log_;
    DacAdcCodecState state_{};
};

}  // namespace sim
