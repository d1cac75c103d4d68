// Why krv5play stops early; the exit status tells scripts which kind it was.
#pragma once

#include <stdexcept>

namespace krv5play {

inline constexpr int kExitFailed = 1;  // the card host, the driver or a file said no
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace krv5play
