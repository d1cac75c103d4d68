// How long a client's synchronous call waits for the card host's reply. Like the
// address, it is a setting of the process: a tool sets it once and every client it
// makes, also those made inside KRV5Api or the mixer backend, follows it.
#pragma once

#include <cstdint>
#include <string>

namespace transport {

inline constexpr const char kCallTimeoutVariable[] = "KRV5_CARD_TIMEOUT";
inline constexpr uint32_t kNoCallTimeout = 0;
// Seconds a tool accepts: a day is already far beyond any reply.
inline constexpr uint32_t kMaxCallTimeoutSeconds = 86400;

// "SECONDS" (decimal, fractions allowed, 0 for no limit) in milliseconds. False for
// anything else; a positive value under a millisecond counts as one.
bool ParseCallTimeout(const std::string& text, uint32_t* milliseconds);

// $KRV5_CARD_TIMEOUT in milliseconds; kNoCallTimeout when unset or malformed.
uint32_t CallTimeoutFromEnvironment();

// Sets $KRV5_CARD_TIMEOUT for the clients this process makes from now on.
void SetCallTimeoutForProcess(uint32_t milliseconds);

// "5 s", "0.25 s": a timeout as a user gave it.
std::string DescribeCallTimeout(uint32_t milliseconds);

} // namespace transport
