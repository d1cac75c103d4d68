// Driver statuses in words, for the refusals a user can do something about.
#pragma once

#include "tools/wavefile/WaveFormat.h"

#include <cstdint>
#include <string>

namespace audioclient {

using wavefile::WaveFormat;

inline constexpr int32_t kStatusUnsuccessful = static_cast<int32_t>(0xC0000001);
inline constexpr int32_t kStatusInvalidParameter = static_cast<int32_t>(0xC000000D);
inline constexpr int32_t kStatusInsufficientResources = static_cast<int32_t>(0xC000009A);
inline constexpr int32_t kStatusNoMatch = static_cast<int32_t>(0xC0000272);

// Why the driver would not open `pin` with `format`, with the status.
std::string ExplainPinRefusal(int32_t status, uint32_t pin, const WaveFormat& format);

} // namespace audioclient
