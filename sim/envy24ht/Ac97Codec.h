// The AC'97 codec behind its parallel interface: a byte on lines 0 to 7 is latched
// on the rising edge of line 10 (register index), 9 (value low byte) or 8 (value
// high byte); the rising edge of line 11 writes the latched value to the latched
// register. A high-low-high pulse on line 16 resets the interface (the latches),
// not the codec's registers.
//
// A write counts only when each byte was latched exactly once since the previous
// write, and when the data byte changed at most once before each latch: a second
// change means another writer replaced the byte before it was latched (so writing
// lines 0 to 7 by hand between AC'97 writes shows up here too). Some mixes leave a
// trace identical to clean writes, e.g. another write to the same register landing
// whole between this write's index byte going out and its index strobe (the strobe
// then latches the other write's high byte); only serialising the writers prevents
// those.
#pragma once

#include "sim/envy24ht/ConverterStates.h"
#include "sim/envy24ht/GpioLines.h"
#include "sim/envy24ht/MalformedLog.h"

#include <array>
#include <string>

namespace sim {

class Ac97Codec {
public:
    explicit Ac97Codec(MalformedLog& log) : log_(log) {}

    void OnLevels(const LineChange& change);
    const Ac97CodecState& State() const { return state_; }

private:
    enum Latch : unsigned { kIndex, kLow, kHigh, kLatchCount };
    struct Pending {
        std::array<uint8_t, kLatchCount> bytes{};
        std::array<unsigned, kLatchCount> latched{};
        std::string fault;
        bool Empty() const;
        std::string Describe() const;
    };

    void OnResetLine(const LineChange& change);
    void LatchByte(Latch which, uint8_t byte);
    void Execute();
    std::string ExecuteFault() const;

    MalformedLog& log_;
    Ac97CodecState state_{};
    Pending pending_;
    unsigned dataChanges_ = 0;  // since the last strobe edge
    bool resetLineFell_ = false;  // a pulse counts once the line has fallen and risen
};

}  // namespace sim
