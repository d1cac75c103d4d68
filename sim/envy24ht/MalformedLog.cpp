/*
 * Counts every reported garbled transfer but keeps text for the first kMaxLines only, so Count can
 * exceed Lines().size().
 */
#include "sim/envy24ht/MalformedLog.h"

#include <cstdio>

namespace sim {

void MalformedLog::Add(std::string_view device, std::string_view why)
{
    ++count_;
    if (lines_.size() < kMaxLines) {
        lines_.push_back(std::string(device) + ": " + std::string(why));
    }
}

std::string Hex(uint64_t value, int digits)
{
    char text[24];
    // The output is zero-padded, uppercase hex: Hex(0x2A, 4) gives "0x002A".
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

void AddReason(std::string& reasons, std::string_view reason)
{
    if (!reasons.empty()) {
        reasons += "; ";
    }
    reasons += reason;
}

}  // namespace sim
