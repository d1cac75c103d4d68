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
    uint64_t cardMissed = 0;   // blocks handed to the card that its DAC did not play in order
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
    uint64_t Missed() const;       // by the driver's sample position and the card's time
    uint64_t Repeated() const;
    std::vector<std::string> Problems() const;  // everything that counts as loss
    bool Lost() const { return !Problems().empty(); }
};

void PrintDriverList(const std::vector<DriverEntry>& entries, bool json);
void PrintFacts(const DriverEntry& entry, const DriverFacts& facts);
void PrintReport(const Report& report, bool json);

} // namespace asiohost
