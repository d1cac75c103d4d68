// Why krv5ctl stops early. The exit status tells scripts which kind it was.
#pragma once

#include <stdexcept>

namespace krv5ctl {

inline constexpr int kExitFailed = 1;  // the command could not be carried out
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

// Unknown setting, refused value, no card host, no such card...
class CommandFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unknown command or option, missing or extra arguments.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace krv5ctl
