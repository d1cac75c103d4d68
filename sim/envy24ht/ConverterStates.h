// What each converter chip holds, as tests and tools inspect it.
#pragma once

#include <cstdint>

namespace sim {

// The DAC/ADC codec as its chip holds it.
struct DacAdcCodecState {
    uint16_t registers[128];  // 9-bit values by 7-bit register number
    bool written[128];        // register was written at least once since reset
    uint32_t wordsReceived;   // complete 16-bit words, counted across resets
    bool inReset;             // reset line 20 is low
};

// The S/PDIF receiver. framesReceived counts every valid frame, the address-only
// ones (which set no register) included; addressOnlyFrames counts those alone.
struct SpdifReceiverState {
    uint8_t registers[256];
    bool written[256];
    uint32_t framesReceived;
    uint32_t addressOnlyFrames;
};

// The AC'97 codec, by register number (AC'97 uses the even numbers). resetPulses
// counts high-low-high pulses of line 16, which reset the parallel interface only.
struct Ac97CodecState {
    uint16_t registers[128];
    bool written[128];
    uint32_t writes;
    uint32_t resetPulses;
};

}  // namespace sim
