// How the board wires the controller's GPIO lines to its converters.
#pragma once

#include <cstdint>

namespace sim {

namespace line {
inline constexpr unsigned kAc97Data = 0;         // lines 0 to 7: parallel data byte
inline constexpr unsigned kAc97LatchHigh = 8;    // rising edge latches the value's high byte
inline constexpr unsigned kAc97LatchLow = 9;     // rising edge latches the value's low byte
inline constexpr unsigned kAc97LatchIndex = 10;  // rising edge latches the register index
inline constexpr unsigned kAc97Execute = 11;     // rising edge writes the register
inline constexpr unsigned kCodecSelect = 12;     // DAC/ADC codec chip select, active low
inline constexpr unsigned kFrontJack = 14;
inline constexpr unsigned kAc97Reset = 16;       // a high-low-high pulse resets the AC'97 interface
inline constexpr unsigned kSerialEnable = 17;
inline constexpr unsigned kSerialData = 18;
inline constexpr unsigned kSerialClock = 19;     // data is taken on the rising edge
inline constexpr unsigned kCodecReset = 20;      // DAC/ADC codec reset, active low
inline constexpr unsigned kSpdifInput = 21;      // the only input line
inline constexpr unsigned kReceiverSelect = 22;  // S/PDIF receiver chip select, active low
inline constexpr unsigned kCount = 24;
}  // namespace line

inline constexpr uint32_t kAllLines = (uint32_t{1} << line::kCount) - 1;
inline constexpr uint32_t kAc97DataLines = 0xFF;

constexpr uint32_t LineBit(unsigned number) { return uint32_t{1} << number; }

// The levels of all lines before and after one bus access.
struct LineChange {
    uint32_t before;
    uint32_t after;

    bool High(unsigned number) const { return (after & LineBit(number)) != 0; }
    bool Changed(uint32_t lines) const { return ((before ^ after) & lines) != 0; }
    bool Rose(unsigned number) const { return Changed(LineBit(number)) && High(number); }
    bool Fell(unsigned number) const { return Changed(LineBit(number)) && !High(number); }
    uint8_t Ac97Data() const { return static_cast<uint8_t>(after >> line::kAc97Data); }
};

}  // namespace sim
