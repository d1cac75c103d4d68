// What asiohost found, as text for people or one JSON object for scripts.
#pragma once

#include "tools/asiohost/DriverRegistry.h"
#include "tools/asiohost/LoadedDriver.h"
#include "tools/asiohost/StreamSession.h"

#include <string>
#include <vector>

namespace asiohost {

// One run as the card saw it (--verify).
struct RunCheck {
    uint64_t dacFrames = 0;    // frames the DAC played from start to stop
    uint64_t toneFrames = 0;   // of them, tone that followed without a fault
    uint64_t cardMissed = 0;   // card periods lost in the DAC, each once
    uint64_t cardOld = 0;      // periods that played an earlier block again
    uint64_t cardForeign = 0;  // periods that played something not of the tone
    uint64_t cardSkipped = 0;  // blocks handed over that never played
    uint64_t inputBlocksBroken = 0;
    std::string dacProblem;
    std::string inputProblem;
};

struct Report {
    DriverEntry entry;
    DriverFacts facts;
    bool timeInfo = true;
    double rate = 0.0;
    bool verified = false;
    std::vector<RunResult> runs;
    std::vector<RunCheck> checks;  // one per run with --verify
    uint64_t inputSamplesChecked = 0;
    MessageCounts messages;
    unsigned resets = 0;           // acted on
    std::string endedBy = "time";  // "time", "reset-limit", "stall"

    uint64_t Switches() const;
    // Card periods lost: by the DAC where a run was checked (the card's own
    // time), else by the driver's sample position; each lost period once.
    uint64_t Missed() const;
    uint64_t PositionMissed() const;  // by the driver's sample position
    uint64_t Repeated() const;        // by the driver's sample position
    std::vector<std::string> Problems() const;  // everything that counts as loss
    bool Lost() const { return !Problems().empty(); }
};

void PrintDriverList(const std::vector<DriverEntry>& entries, bool json);
void PrintFacts(const DriverEntry& entry, const DriverFacts& facts);
void PrintReport(const Report& report, bool json);

} // namespace asiohost
