/*
 * Reads, writes and formats the per-process call timeout kept in $KRV5_CARD_TIMEOUT, converting
 * between decimal seconds and milliseconds.
 */
#include "transport/CallTimeout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace transport {

bool ParseCallTimeout(const std::string& text, uint32_t* milliseconds)
{
    // strtod alone would also accept leading spaces and signs.
    const bool startsLikeANumber = !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.');
    if (!startsLikeANumber) {
        return false;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxCallTimeoutSeconds) {
        return false;
    }
    // Rounds up: "0.25" gives 250 and "0.0001" gives 1; the 86400-second cap keeps the result
    // within uint32_t.
    const double ms = std::ceil(seconds * 1000);
    *milliseconds = static_cast<uint32_t>(ms);
    return true;
}

uint32_t CallTimeoutFromEnvironment()
{
    const char* value = std::getenv(kCallTimeoutVariable);
    uint32_t milliseconds = kNoCallTimeout;
    if (value == nullptr || !ParseCallTimeout(value, &milliseconds)) {
        return kNoCallTimeout;
    }
    return milliseconds;
}

void SetCallTimeoutForProcess(uint32_t milliseconds)
{
    char seconds[32];
    // 1500 ms becomes "1.500", which ParseCallTimeout reads back as 1500.
    std::snprintf(seconds, sizeof seconds, "%u.%03u", milliseconds / 1000, milliseconds % 1000);
#ifdef _WIN32
    _putenv_s(kCallTimeoutVariable, seconds);
#else
    setenv(kCallTimeoutVariable, seconds, 1);
#endif
}

std::string DescribeCallTimeout(uint32_t milliseconds)
{
    char text[32];
    if (milliseconds % 1000 == 0) {
        std::snprintf(text, sizeof text, "%u s", milliseconds / 1000);
    } else {
        // %g drops trailing zeros, so 250 ms prints as "0.25 s".
        std::snprintf(text, sizeof text, "%g s", milliseconds / 1000.0);
    }
    return text;
}

} // namespace transport
