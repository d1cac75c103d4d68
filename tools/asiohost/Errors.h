// Why asiohost stops early; the exit status tells scripts which kind it was.
#pragma once

#include <stdexcept>

namespace asiohost {

inline constexpr int kExitLoss = 1;     // the stream lost or repeated audio, or the check failed
inline constexpr int kExitUsage = 2;    // the command line itself is wrong
inline constexpr int kExitFailed = 3;   // no driver, no card host, or the driver said no

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace asiohost
