// Why krv5play stops early; the exit status tells scripts which kind it was.
#pragma once

#include "audioclient/Failure.h"

#include <stdexcept>

namespace krv5play {

inline constexpr int kExitFailed = 1;  // the card host, the driver or a file said no
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

// The card host, the driver or a file said no; the wave-filter client's own kind.
using Failure = audioclient::Failure;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace krv5play
