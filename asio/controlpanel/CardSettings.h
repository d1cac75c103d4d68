// What the ASIO control panel reads and changes on one card, through KRV5Api.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CSndHw;

namespace asiocpl {

// The rates the card's clock runs at, as its sample-rate request takes them.
inline constexpr unsigned long kSampleRates[] = {8000,  9600,  11025, 12000, 16000, 22050,  24000, 32000,
                                                 44100, 48000, 64000, 88200, 96000, 176400, 192000};

struct ClockState {
    unsigned long rate = 0;
    bool spdifClock = false;      // the S/PDIF input is the clock master
    unsigned long externalRate = 0; // measured at the S/PDIF input, 0 when nothing is measured
    bool rateLocked = false;
};

// The card's answer to a rate change: the rate it runs at afterwards and, when it
// refused, why (as far as the card's settings tell).
struct RateChange {
    bool accepted = false;
    unsigned long rate = 0;
    std::string reason;
};

class CardSettings {
public:
    explicit CardSettings(CSndHw& card) : card_(card) {}

    // "Vantrel 7.1 Harbor (board id 0x1145)".
    std::string BoardDescription() const;

    // The kernel service's block sizes in samples, without the entries the card
    // cannot serve; empty when the card does not answer.
    std::vector<unsigned long> BlockSizes() const;
    // The ASIO block-size setting in samples; 0 when the card does not answer.
    unsigned long BlockSize() const;
    bool SetBlockSize(unsigned long samples);

    std::optional<ClockState> Clock() const;
    RateChange SetRate(unsigned long hz);

private:
    CSndHw& card_;
};

} // namespace asiocpl
