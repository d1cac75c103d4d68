// The command line split into krv5ctl's options and the command's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krv5ctl {

struct Invocation {
    unsigned card = 0;
    bool json = false;
    bool help = false;
    std::optional<uint32_t> timeoutMs;  // --timeout, in milliseconds
    std::vector<std::string> words;  // the command and its arguments
};

// Options may stand anywhere before "--". Throws UsageError.
Invocation ParseCommandLine(int argc, const char* const* argv);

// How long the tools wait for each answer of the card host unless told otherwise.
inline constexpr uint32_t kDefaultTimeoutMs = 5000;

// --timeout's value (seconds, 0 for no limit) in milliseconds. Throws UsageError.
uint32_t ParseTimeout(const std::string& text);

// Makes every card host client of this process wait `given` (from --timeout), else
// what $KRV5_CARD_TIMEOUT says, else kDefaultTimeoutMs, for each answer.
void ApplyCallTimeout(std::optional<uint32_t> given);

// The timeout ApplyCallTimeout set, for messages: "5 s".
std::string CallTimeoutText();

// A whole unsigned number, decimal or 0x-hex, at most `max`.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value);

} // namespace krv5ctl
