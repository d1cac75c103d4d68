// krv5play: plays WAV files through the card's wave filter, records from it and
// feeds the simulated board's inputs, against a running krv5-card.
#include "tools/krv5play/CommandLine.h"
#include "tools/krv5play/Errors.h"
#include "tools/krv5play/InputFeed.h"
#include "tools/krv5play/Player.h"
#include "tools/krv5play/Recorder.h"
#include "tools/krv5play/StopSignal.h"
#include "tools/krv5ctl/CommandLine.h"
#include "transport/CardAddress.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Prints the message to stderr under the tool's name and hands the status back, so main can return
// it in one step; only a usage error adds the hint about --help.
int Report(const std::string& message, int status)
{
    std::fprintf(stderr, "krv5play: %s\n", message.c_str());
    if (status == krv5play::kExitUsage) {
        std::fprintf(stderr, "run 'krv5play --help' for help\n");
    }
    return status;
}

// Any error text from reading the card address out of the environment becomes a UsageError, so
// main exits with kExitUsage rather than kExitFailed.
transport::CardAddress CardHostAddress()
{
    std::string error;
    const transport::CardAddress address = transport::CardAddressFromEnvironment(&error);
    if (!error.empty()) {
        throw krv5play::UsageError(error);
    }
    return address;
}

// Help needs no card, so only the other commands look up the address, and a missing address fails
// only those commands.
void Run(const krv5play::CommandLine& line)
{
    switch (line.command) {
    case krv5play::Command::Help:
        krv5play::PrintHelp();
        return;
    case krv5play::Command::Play:
        krv5play::Play(CardHostAddress(), line.card, line.play);
        return;
    case krv5play::Command::Record:
        krv5play::Record(CardHostAddress(), line.card, line.record);
        return;
    case krv5play::Command::Feed:
        krv5play::Feed(CardHostAddress(), line.card, line.feed);
        return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Stop signals are caught only after the command line is parsed and the call timeout is set,
    // so the handlers are in place just for Run. Interrupted is caught first, so a stop exits with
    // 128 plus the signal and not through the generic std::exception branch below.
    try {
        const krv5play::CommandLine line = krv5play::ParseCommandLine(argc, argv);
        krv5ctl::ApplyCallTimeout(line.timeoutMs);
        krv5play::CatchStopSignals();
        Run(line);
        return 0;
    } catch (const krv5play::Interrupted& stop) {
        return Report(stop.what(), stop.ExitStatus());
    } catch (const krv5play::UsageError& error) {
        return Report(error.what(), krv5play::kExitUsage);
    } catch (const krv5play::Failure& error) {
        return Report(error.what(), krv5play::kExitFailed);
    } catch (const std::exception& error) {
        return Report(std::string("unexpected failure: ") + error.what(), krv5play::kExitFailed);
    }
}
