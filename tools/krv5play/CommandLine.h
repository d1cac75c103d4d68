// krv5play's command line: one command (play, record, feed) and its options.
#pragma once

#include "audioclient/PinFormats.h"

#include <cstdint>
#include <optional>
#include <string>

namespace krv5play {

enum class Command { Help, Play, Record, Feed };

struct PlayOptions {
    std::string input;
    std::string dacOutput;    // empty: not written
    std::string spdifOutput;  // empty: not written
    bool strict = false;      // underruns fail the run
    double queueSeconds = 2;  // audio kept queued ahead of the card
};

struct RecordOptions {
    std::string output;
    double seconds = 0;
    uint16_t bits = 16;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    bool fromSpdif = false;
};

using audioclient::kRecordRates;

struct FeedOptions {
    std::optional<std::string> spdif;  // RATE or "silence"
    std::optional<std::string> adc;    // "tone", "silence" or a WAV file
};

struct CommandLine {
    Command command = Command::Help;
    unsigned card = 0;
    std::optional<uint32_t> timeoutMs;  // --timeout, in milliseconds
    PlayOptions play;
    RecordOptions record;
    FeedOptions feed;
};

// UsageError for anything that does not parse.
CommandLine ParseCommandLine(int argc, const char* const* argv);
void PrintHelp();

} // namespace krv5play
