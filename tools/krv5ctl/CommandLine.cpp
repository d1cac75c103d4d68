/*
 * Turns argv into an Invocation and sets the process-wide card host timeout. ParseCommandLine
 * walks the arguments once. Each option goes to its parser, and every other word, plus everything
 * after "--", goes to the command words. ParseCard and ParseTimeout throw UsageError for bad
 * values. ApplyCallTimeout picks --timeout, the environment variable or the default, and
 * CallTimeoutText reads the timeout back for messages.
 */
#include "tools/krv5ctl/CommandLine.h"

#include "tools/krv5ctl/Errors.h"
#include "transport/CallTimeout.h"

#include <cerrno>
#include <cstdlib>

namespace krv5ctl {

namespace {

// The card index reaches the card host's board query in 16 bits.
constexpr unsigned long kMaxCardIndex = 0xFFFF;

unsigned ParseCard(const std::string& text)
{
    unsigned long card = 0;
    // Takes decimal or 0x-hex up to 0xFFFF, so "65536", "-1" and "two" all throw.
    if (!ParseNumber(text, kMaxCardIndex, &card)) {
        throw UsageError("--card takes a card index (0, 1, ...), not '" + text + "'");
    }
    return static_cast<unsigned>(card);
}

} // namespace

uint32_t ParseTimeout(const std::string& text)
{
    uint32_t milliseconds = 0;
    if (!transport::ParseCallTimeout(text, &milliseconds)) {
        throw UsageError("--timeout takes seconds (0 to " + std::to_string(transport::kMaxCallTimeoutSeconds) +
                         ", 0 waits for ever), not '" + text + "'");
    }
    return milliseconds;
}

void ApplyCallTimeout(std::optional<uint32_t> given)
{
    // An explicit --timeout always wins. Without it, the default of 5000 ms is installed only when
    // the environment variable is unset; when the variable is set, nothing is called here.
    if (given) {
        transport::SetCallTimeoutForProcess(*given);
    } else if (std::getenv(transport::kCallTimeoutVariable) == nullptr) {
        transport::SetCallTimeoutForProcess(kDefaultTimeoutMs);
    }
}

std::string CallTimeoutText()
{
    // The no-limit value gets its own wording; any other value goes through DescribeCallTimeout,
    // as in "5 s".
    const uint32_t milliseconds = transport::CallTimeoutFromEnvironment();
    return milliseconds == transport::kNoCallTimeout ? "no time limit"
                                                     : transport::DescribeCallTimeout(milliseconds);
}

bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value)
{
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge value.
    // Rejecting these first characters keeps " 5", "+5" and "-1" out.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x-hex and also leading-zero octal, so "010" reads as 8.
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // errno catches values out of range, *end rejects trailing text such as "5x", and the limit is
    // checked in unsigned long long before the narrowing cast.
    if (errno != 0 || *end != '\0' || parsed > max) {
        return false;
    }
    *value = static_cast<unsigned long>(parsed);
    return true;
}

Invocation ParseCommandLine(int argc, const char* const* argv)
{
    Invocation invocation;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Anything not starting with '-', and a lone "-", is a command word. Options may therefore
        // follow the command: "get NAME --card 1" selects card 1.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            invocation.words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            invocation.json = true;
        } else if (arg == "--help" || arg == "-h") {
            invocation.help = true;
        } else if (arg.starts_with("--card=")) {
            // 7 is the length of "--card=", so "--card=2" parses "2". A repeated option overwrites
            // the earlier one, so the last one wins.
            invocation.card = ParseCard(arg.substr(7));
        } else if (arg == "--card") {
            if (i + 1 >= argc) {
                throw UsageError("--card needs a card index");
            }
            // ++i consumes the value so it is not also read as a command word.
            invocation.card = ParseCard(argv[++i]);
        } else if (arg.starts_with("--timeout=")) {
            // 10 is the length of "--timeout=".
            invocation.timeoutMs = ParseTimeout(arg.substr(10));
        } else if (arg == "--timeout") {
            if (i + 1 >= argc) {
                throw UsageError("--timeout needs a number of seconds");
            }
            invocation.timeoutMs = ParseTimeout(argv[++i]);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    return invocation;
}

} // namespace krv5ctl
