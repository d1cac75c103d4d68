// A chip on the board's serial link (data line 18, clock line 19, one select line
// each) and the transfer it takes while it is selected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

struct SerialTransfer {
    uint64_t bits = 0;   // the last 64 bits clocked in, the latest lowest
    unsigned count = 0;  // all bits clocked in, also beyond 64
    std::string fault;   // why the link knows the transfer is garbled; empty if it does not

    void Shift(bool bit)
    {
        bits = (bits << 1) | (bit ? 1 : 0);
        ++count;
    }

    // The bits as a hex number of the transfer's own length, for log lines.
    std::string Describe() const;
};

class SerialChip {
public:
    virtual ~SerialChip() = default;
    virtual std::string_view Name() const = 0;
    // A chip held in reset ignores its select and the clock.
    virtual bool Listening() const = 0;
    // The transfer ended: the select rose, or the chip stopped listening.
    virtual void End(const SerialTransfer& transfer) = 0;
};

}  // namespace sim
