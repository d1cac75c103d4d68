// The driver's side of the GPIO lines, as the tests play it: a shadow of the data
// lines written out through C+0x14 and C+0x1E on every change, and the converter
// transfers broken into those writes so that two of them can be interleaved.
#pragma once

#include "sim/envy24ht/Envy24htBoard.h"
#include "sim/envy24ht/GpioLines.h"

#include <cstdint>
#include <vector>

namespace sim::test {

// One write of the shadow (new = shadow AND NOT mask OR value AND mask), or the
// rewrite of the third direction byte that precedes every serial bit.
struct GpioStep {
    uint32_t value;
    uint32_t mask;
    bool directionRewrite = false;
};
using Steps = std::vector<GpioStep>;

inline GpioStep SetLine(unsigned number, bool high)
{
    return {high ? LineBit(number) : 0, LineBit(number)};
}

inline void Append(Steps& steps, const Steps& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
}

inline Steps SerialData(bool bit)
{
    return {{0, 0, true}, SetLine(line::kSerialEnable, true), SetLine(line::kSerialData, bit)};
}

// bitCount bits of word, most significant first, between select low and high.
inline Steps SerialTransfer(unsigned selectLine, uint32_t word, unsigned bitCount)
{
    Steps steps = SerialData(false);
    steps.push_back(SetLine(selectLine, false));
    for (unsigned i = bitCount; i-- > 0;) {
        steps.push_back(SetLine(line::kSerialClock, false));
        Append(steps, SerialData((word >> i) & 1));
        steps.push_back(SetLine(line::kSerialClock, true));
    }
    steps.push_back(SetLine(line::kSerialClock, false));
    steps.push_back(SetLine(selectLine, true));
    return steps;
}

inline Steps CodecWord(unsigned reg, unsigned value)
{
    return SerialTransfer(line::kCodecSelect, (reg << 9) | value, 16);
}

inline Steps ReceiverFrame(uint8_t reg, uint8_t value)
{
    return SerialTransfer(line::kReceiverSelect, 0x200000u | (reg << 8) | value, 24);
}

inline Steps Ac97Latch(uint8_t byte, unsigned strobeLine)
{
    return {{byte, 0xFF}, SetLine(strobeLine, true), SetLine(strobeLine, false)};
}

inline Steps Ac97Write(uint8_t reg, uint16_t value)
{
    Steps steps = {{0, 0xF00}};
    Append(steps, Ac97Latch(reg, line::kAc97LatchIndex));
    Append(steps, Ac97Latch(value & 0xFF, line::kAc97LatchLow));
    Append(steps, Ac97Latch(value >> 8, line::kAc97LatchHigh));
    steps.push_back(SetLine(line::kAc97Execute, true));
    steps.push_back(SetLine(line::kAc97Execute, false));
    return steps;
}

inline Steps Ac97ResetPulse()
{
    return {SetLine(line::kAc97Reset, true), SetLine(line::kAc97Reset, false),
            SetLine(line::kAc97Reset, true)};
}

class DriverGpio {
public:
    explicit DriverGpio(Envy24htBoard& board) : board_(board) {}

    // The port set-up: every line writable, line 21 an input, all others outputs.
    void SetUpPort()
    {
        board_.Write(Block::Controller, 0x16, 2, 0);
        board_.Write(Block::Controller, 0x1F, 1, 0);
        board_.Write(Block::Controller, 0x18, 4, 0xFFDFFFFF);
    }

    void Run(const GpioStep& step)
    {
        if (step.directionRewrite) {
            board_.Write(Block::Controller, 0x1A, 1, 0xDF);
            return;
        }
        shadow_ = (shadow_ & ~step.mask) | (step.value & step.mask);
        board_.Write(Block::Controller, 0x14, 2, shadow_ & 0xFFFF);
        board_.Write(Block::Controller, 0x1E, 1, shadow_ >> 16);
    }

    void Run(const Steps& steps)
    {
        for (const GpioStep& step : steps) {
            Run(step);
        }
    }

    // a with all of b run before a's step at index `at`.
    void RunWithInsert(const Steps& a, const Steps& b, size_t at)
    {
        for (size_t i = 0; i < a.size(); ++i) {
            if (i == at) {
                Run(b);
            }
            Run(a[i]);
        }
        if (at >= a.size()) {
            Run(b);
        }
    }

    // a and b one step each in turn, as two threads sharing one shadow.
    void RunAlternating(const Steps& a, const Steps& b)
    {
        for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
            if (i < a.size()) {
                Run(a[i]);
            }
            if (i < b.size()) {
                Run(b[i]);
            }
        }
    }

private:
    Envy24htBoard& board_;
    uint32_t shadow_ = 0;
};

}  // namespace sim::test
