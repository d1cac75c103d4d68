// asiohost's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace asiohost {

struct Options {
    bool help = false;
    bool list = false;
    bool json = false;
    bool verify = false;
    bool timeInfo = true;                // --no-time-info answers kAsioSupportsTimeInfo with 0
    std::optional<std::string> driver;   // name of an entry under HKLM\SOFTWARE\ASIO; else the first
    double seconds = 2.0;                // of the card's time, summed over every restart
    uint32_t rate = 48000;
    std::optional<uint32_t> block;       // else the driver's preferred size
    std::optional<unsigned> resetLimit;  // resets acted on before a further one ends the run
    std::optional<uint32_t> timeoutMs;   // --timeout, for the card host calls of --verify
};

// Throws UsageError.
Options ParseOptions(int argc, const char* const* argv);
void PrintHelp();

} // namespace asiohost
