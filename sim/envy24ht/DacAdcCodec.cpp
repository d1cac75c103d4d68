/*
 * Turns each finished serial transfer into one register write, or into a log line when the
 * transfer is malformed. A low reset line zeroes every register and written flag.
 */
#include "sim/envy24ht/DacAdcCodec.h"

#include <string>

namespace sim {

namespace {
constexpr unsigned kValueBits = 9;
constexpr uint16_t kValueMask = (1u << kValueBits) - 1;
}  // namespace

DacAdcCodec::DacAdcCodec(MalformedLog& log, bool resetLineHigh) : log_(log)
{
    SetResetLine(resetLineHigh);
}

void DacAdcCodec::SetResetLine(bool high)
{
    if (high) {
        state_.inReset = false;
        return;
    }
    // Only wordsReceived survives a reset.
    state_ = DacAdcCodecState{{}, {}, state_.wordsReceived, true};
}

void DacAdcCodec::End(const SerialTransfer& transfer)
{
    std::string why = transfer.fault;
    // Faults reported by the link and a wrong bit count are both logged, joined as reasons.
    if (transfer.count != kWordBits) {
        AddReason(why, "a word has " + std::to_string(kWordBits) + " bits");
    }
    if (!why.empty()) {
        log_.Add(Name(), transfer.Describe() + ": " + why);
        return;
    }
    Store(static_cast<uint16_t>(transfer.bits));
}

void DacAdcCodec::Store(uint16_t word)
{
    // The top 7 bits name the register and the low 9 bits are the value: 0x0B05 stores 0x105 in
    // register 5.
    const unsigned reg = word >> kValueBits;
    state_.registers[reg] = word & kValueMask;
    state_.written[reg] = true;
    ++state_.wordsReceived;
}

}  // namespace sim
