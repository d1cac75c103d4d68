// The controller's peak-meter bank: M+0x3E selects an entry, M+0x3F reads its level.
//
// Each entry follows one digital audio word of every sample clock: entries 0 to 7
// the DAC's words (front L/R, rear L/R, center, LFE, back-surround L/R), 8 and 9 the
// S/PDIF output, 10 and 11 the ADC input, 18 and 19 the S/PDIF input; 12 to 17 are
// the controller's input words this board does not wire and stay at 0.
//
// An entry holds the largest magnitude it saw and lets it fall back by 1/32768 per
// sample clock (about 20 dB in 1.6 s at 48 kHz), as a meter's peak hold decays;
// reading does not reset it, so several readers see the same level. The level is
// the held magnitude scaled to 0..255 of full scale.
#pragma once

#include "sim/envy24ht/RegisterDevice.h"

#include <array>
#include <cstdint>

namespace sim {

class PeakMeters final : public RegisterDevice {
public:
    static constexpr unsigned kEntries = 20;
    static constexpr uint32_t kIndexOffset = 0x3E;
    static constexpr uint32_t kLevelOffset = 0x3F;

    static constexpr unsigned kDacFirst = 0;
    static constexpr unsigned kSpdifOutFirst = 8;
    static constexpr unsigned kAdcFirst = 10;
    static constexpr unsigned kSpdifInFirst = 18;

    // One sample clock's words, by entry (two's complement, full scale at 2^31).
    using Frame = std::array<uint32_t, kEntries>;

    // Sets what an entry holds so that it reads `level` until audio moves it.
    // std::out_of_range for an index beyond the bank.
    void SetLevel(unsigned index, uint8_t level);
    void Measure(const Frame& words);
    // That many sample clocks of silence on every entry, as many Measure calls would.
    void Decay(uint64_t frames);
    uint8_t Level(unsigned index) const;

    bool Claims(Block block, uint32_t offset) const override;
    // An index beyond the bank reads as level 0.
    uint8_t Peek(Block block, uint32_t offset) const override;
    // The level register is read-only.
    void Write(Block block, uint32_t offset, uint8_t value) override;

private:
    std::array<uint32_t, kEntries> held_{};  // magnitudes, 0 to 2^31
    uint8_t index_ = 0;
};

}  // namespace sim
