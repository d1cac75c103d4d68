// The command line split into krv5ctl's options and the command's words.
#pragma once

#include <string>
#include <vector>

namespace krv5ctl {

struct Invocation {
    unsigned card = 0;
    bool json = false;
    bool help = false;
    std::vector<std::string> words;  // the command and its arguments
};

// Options may stand anywhere before "--". Throws UsageError.
Invocation ParseCommandLine(int argc, const char* const* argv);

// A whole unsigned number, decimal or 0x-hex, at most `max`.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value);

} // namespace krv5ctl
