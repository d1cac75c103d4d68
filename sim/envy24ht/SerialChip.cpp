/*
 * Describes a serial transfer for log lines: its bit count, and its bits in hex while all fit.
 */
#include "sim/envy24ht/SerialChip.h"

#include "sim/envy24ht/MalformedLog.h"

namespace sim {

std::string SerialTransfer::Describe() const
{
    if (count == 0 || count > 64) {
        return std::to_string(count) + " bits";
    }
    return std::to_string(count) + " bits " + Hex(bits, static_cast<int>((count + 3) / 4));
}

}  // namespace sim
