/*
 * Parses argv into Options one argument at a time. It throws UsageError on an unknown argument, a
 * missing value or a value out of range. An option given twice keeps its last value. Options with
 * a value accept "--name VALUE" or "--name=VALUE" through TakeValue, which moves the loop index
 * past a separate value. --help only sets a flag, so later arguments are still checked. PrintHelp
 * writes the usage text to stdout.
 */
#include "tools/asiohost/Options.h"

#include "tools/asiohost/Errors.h"
#include "tools/krv5ctl/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace asiohost {

namespace {

constexpr double kMaxSeconds = 86400.0;
constexpr unsigned long kMinRate = 1000;
constexpr unsigned long kMaxRate = 768000;
// 65536 samples per buffer half at most.
constexpr unsigned long kMaxBlock = 1 << 16;
constexpr unsigned long kMaxResetLimit = 1000000;

double ParseSeconds(const std::string& text)
{
    // errno is cleared first so an ERANGE left by an earlier call is not taken as this one's.
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The empty check is needed because strtod on "" leaves end at the terminator, which would
    // pass the *end test. "1.5s" fails on *end. "inf" and "nan" fail on isfinite, "0" and "-2" on
    // the lower bound, and "90000" on kMaxSeconds.
    if (text.empty() || errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0 ||
        seconds > kMaxSeconds) {
        throw UsageError("--seconds takes a duration above 0 and at most 86400, not '" + text + "'");
    }
    return seconds;
}

unsigned long ParseWhole(const std::string& option, const std::string& text, unsigned long min, unsigned long max)
{
    unsigned long value = 0;
    // The upper bound goes to krv5ctl::ParseNumber; the lower bound is checked here, so e.g.
    // "--rate 500" is refused against kMinRate.
    if (!krv5ctl::ParseNumber(text, max, &value) || value < min) {
        throw UsageError(option + " takes a whole number from " + std::to_string(min) + " to " +
                         std::to_string(max) + ", not '" + text + "'");
    }
    return value;
}

// "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::string& arg, const char* name, int argc, const char* const* argv, int* i,
               std::string* value)
{
    const std::string option = name;
    // Only an exact match takes the next argument; "--drivers" neither matches nor has the
    // "--driver=" prefix, so it ends as an unknown argument.
    if (arg == option) {
        if (*i + 1 >= argc) {
            throw UsageError(option + " needs a value");
        }
        *value = argv[++*i];
        return true;
    }
    // "--driver=" yields an empty value; --driver rejects it below, and ParseSeconds and
    // ParseWhole reject empty text themselves.
    if (arg.starts_with(option + "=")) {
        *value = arg.substr(option.size() + 1);
        return true;
    }
    return false;
}

} // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    Options options;
    // Index 0 is the program name.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string value;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--verify") {
            options.verify = true;
        } else if (arg == "--no-time-info") {
            options.timeInfo = false;
        } else if (TakeValue(arg, "--driver", argc, argv, &i, &value)) {
            if (value.empty()) {
                throw UsageError("--driver needs a driver name (see --list)");
            }
            options.driver = value;
        } else if (TakeValue(arg, "--seconds", argc, argv, &i, &value)) {
            options.seconds = ParseSeconds(value);
        } else if (TakeValue(arg, "--rate", argc, argv, &i, &value)) {
            // The range tops out at 768000, so the narrowing to uint32_t keeps the value.
            options.rate = ParseWhole("--rate", value, kMinRate, kMaxRate);
        } else if (TakeValue(arg, "--block", argc, argv, &i, &value)) {
            options.block = ParseWhole("--block", value, 1, kMaxBlock);
        } else if (TakeValue(arg, "--reset-limit", argc, argv, &i, &value)) {
            // 0 is allowed: the run then ends at the first reset request.
            options.resetLimit = ParseWhole("--reset-limit", value, 0, kMaxResetLimit);
        } else if (TakeValue(arg, "--timeout", argc, argv, &i, &value)) {
            options.timeoutMs = krv5ctl::ParseTimeout(value);
        } else {
            throw UsageError("unknown argument '" + arg + "'");
        }
    }
    return options;
}

void PrintHelp()
{
    // puts adds the final newline after the exit status line.
    std::puts(
        "usage: asiohost [--list] [--driver NAME] [--seconds S] [--rate HZ] [--block N]\n"
        "                [--no-time-info] [--reset-limit K] [--verify] [--json] [--timeout S]\n"
        "\n"
        "An ASIO host for testing and measuring. It finds the drivers registered under\n"
        "HKLM\\SOFTWARE\\ASIO, loads one through COM, shows what it offers, then streams:\n"
        "a tone of its own frequency on every output, every input read back.\n"
        "\n"
        "  --list            list the registered ASIO drivers and stop\n"
        "  --driver NAME     the driver to load (default: the first registered one)\n"
        "  --seconds S       how long to stream, in the card's time (default 2)\n"
        "  --rate HZ         sample rate (default 48000)\n"
        "  --block N         samples per buffer half (default: the driver's preferred size)\n"
        "  --no-time-info    take bufferSwitch instead of bufferSwitchTimeInfo\n"
        "  --reset-limit K   act on K reset requests (stop, new buffers at the new preferred\n"
        "                    size, restart), then end the run at the next one (default: no limit)\n"
        "  --verify          check against the simulated card (krv5-card, $KRV5_CARD): feed its\n"
        "                    ADC a known pattern, capture its DAC, and check that every tone\n"
        "                    played whole in its own DAC channel and every input equals the feed\n"
        "  --json            one JSON object on stdout instead of the text report\n"
        "  --timeout S       how long --verify waits for each answer of the card host (default 5)\n"
        "\n"
        "Progress goes to stderr. It reports buffer switches, missed and repeated periods,\n"
        "reset requests, the lateness of the switches and its own CPU time per period.\n"
        "A switch's lateness is how much later than one period after the switch before it\n"
        "it came, as a fraction of the period (0: on time; negative: early, after a late\n"
        "one); p50, p99 and max are over all switches. It is measured in wall time, which\n"
        "the simulated card's clock may slip behind on a loaded machine; loss is judged\n"
        "in the card's time (--verify). With --verify, \"missed\" counts the card periods the\n"
        "DAC lost, each once: a block played again, a stale half, a block skipped; the check\n"
        "finds where each tone went on after a break and names the first breaks.\n"
        "\n"
        "Exit status: 0 streamed without loss, 1 audio was lost or repeated (or --verify found\n"
        "a fault), 2 bad command line, 3 no driver, no card or the driver refused.");
}

} // namespace asiohost
