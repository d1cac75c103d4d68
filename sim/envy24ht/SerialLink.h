// The serial link as the chips on it see it: a chip is selected while its select
// line is low and it is listening (not held in reset), also from power-on; while
// selected it takes the data line's level on each rising clock edge, and the
// transfer ends when it stops being selected.
//
// Beyond what the chips themselves notice (length, content), the link marks signs
// of two writers on the lines, which would otherwise yield wrong register values:
// both chips selected at once, the data line changing twice before one clock edge
// (a bit overwritten before it was taken), clock pulses that no chip takes (bits of
// a transfer whose select another writer raised), a chip reset mid-transfer.
// Some interleavings leave a line trace identical to a clean one (another writer's
// data change landing where the bit was already at that level); no board can tell
// those apart, only serialising the writers prevents them.
#pragma once

#include "sim/envy24ht/GpioLines.h"
#include "sim/envy24ht/MalformedLog.h"
#include "sim/envy24ht/SerialChip.h"

#include <vector>

namespace sim {

class SerialLink {
public:
    explicit SerialLink(MalformedLog& log);

    // The chip must outlive the link; levels are the lines' levels now.
    void Connect(SerialChip& chip, unsigned selectLine, uint32_t levels);

    // After the chips have seen the change of their own lines (such as reset).
    void OnLevels(const LineChange& change);

private:
    struct Port {
        SerialChip* chip;
        unsigned selectLine;
        bool running;
        SerialTransfer transfer;

        bool Selected(uint32_t levels) const;
    };

    void Begin(Port& port);
    void Clock(bool bit);
    void End(Port& port, uint32_t levels);
    bool AnyRunning() const;

    MalformedLog& log_;
    std::vector<Port> ports_;
    unsigned dataChanges_ = 0;  // since the last clock edge or transfer start
    bool lostBitsReported_ = false;
};

}  // namespace sim
