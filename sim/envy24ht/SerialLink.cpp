/*
 * Follows which chips are selected on every line change, shifts the data level into each running
 * transfer on a rising clock edge, and records fault reasons for overlapping selects, data
 * changing twice before a clock edge, clock pulses no chip takes and resets mid-transfer; a chip
 * gets its transfer only when it ends.
 */
#include "sim/envy24ht/SerialLink.h"

#include <string>
#include <utility>

namespace sim {

SerialLink::SerialLink(MalformedLog& log) : log_(log) {}

bool SerialLink::Port::Selected(uint32_t levels) const
{
    // Select is active low, and a chip that is not listening is never selected, whatever its line
    // says.
    return (levels & LineBit(selectLine)) == 0 && chip->Listening();
}

void SerialLink::Connect(SerialChip& chip, unsigned selectLine, uint32_t levels)
{
    ports_.push_back(Port{&chip, selectLine, false, {}});
    // A chip already selected when connected starts its transfer at once.
    if (ports_.back().Selected(levels)) {
        Begin(ports_.back());
    }
}

void SerialLink::OnLevels(const LineChange& change)
{
    // Within one access: transfers start, then the data settles, the clock edge
    // takes it, and transfers end.
    for (Port& port : ports_) {
        if (!port.running && port.Selected(change.after)) {
            Begin(port);
        }
    }
    if (change.Changed(LineBit(line::kSerialData))) {
        ++dataChanges_;
    }
    if (change.Rose(line::kSerialClock)) {
        Clock(change.High(line::kSerialData));
    }
    for (Port& port : ports_) {
        if (port.running && !port.Selected(change.after)) {
            End(port, change.after);
        }
    }
}

void SerialLink::Begin(Port& port)
{
    // The new port is not running yet, so it never marks itself; each running port and the new one
    // both get the overlap reason.
    for (Port& other : ports_) {
        if (other.running) {
            AddReason(other.transfer.fault,
                      "overlapped a transfer to the " + std::string(port.chip->Name()));
            AddReason(port.transfer.fault,
                      "overlapped a transfer to the " + std::string(other.chip->Name()));
        }
    }
    port.running = true;
    // Counting restarts here, so data changes before this select fell do not count against its
    // first bit.
    dataChanges_ = 0;
    lostBitsReported_ = false;
}

void SerialLink::Clock(bool bit)
{
    if (!AnyRunning()) {
        if (!lostBitsReported_) {
            log_.Add("serial link", "clock pulse that no chip takes (none is selected, or the "
                                    "selected one is held in reset)");
            // Logged once until the next transfer begins, so a run of stray pulses gives one line.
            lostBitsReported_ = true;
        }
        return;
    }
    for (Port& port : ports_) {
        if (!port.running) {
            continue;
        }
        if (dataChanges_ > 1) {
            AddReason(port.transfer.fault, "data line changed " + std::to_string(dataChanges_) +
                                               " times before the clock edge of bit " +
                                               std::to_string(port.transfer.count + 1));
        }
        port.transfer.Shift(bit);
    }
    dataChanges_ = 0;
}

void SerialLink::End(Port& port, uint32_t levels)
{
    // A select still low means the port stopped being selected because its chip stopped listening.
    if ((levels & LineBit(port.selectLine)) == 0) {
        AddReason(port.transfer.fault, "the chip was reset during the transfer");
    }
    port.running = false;
    // The port is left with a fresh transfer for its next select.
    const SerialTransfer finished = std::exchange(port.transfer, SerialTransfer{});
    // A select pulse without a clock edge moved nothing: no chip takes it as a transfer.
    if (finished.count != 0 || !finished.fault.empty()) {
        port.chip->End(finished);
    }
}

bool SerialLink::AnyRunning() const
{
    for (const Port& port : ports_) {
        if (port.running) {
            return true;
        }
    }
    return false;
}

}  // namespace sim
