// asiohost: an ASIO host for testing and measuring ASIO drivers, ours in particular.
#include "tools/asiohost/Errors.h"
#include "tools/asiohost/HostRun.h"
#include "tools/asiohost/Options.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Prints to stderr with the tool's prefix and passes the status through; only usage errors add the
// help hint.
int Report(const std::string& message, int status)
{
    std::fprintf(stderr, "asiohost: %s\n", message.c_str());
    if (status == asiohost::kExitUsage) {
        std::fprintf(stderr, "run 'asiohost --help' for help\n");
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // The handlers are tried in order, so UsageError and Failure keep their own statuses and any
    // other std::exception fails with a prefix; --help prints and exits 0 before anything runs.
    try {
        const asiohost::Options options = asiohost::ParseOptions(argc, argv);
        if (options.help) {
            asiohost::PrintHelp();
            return 0;
        }
        return asiohost::RunHost(options);
    } catch (const asiohost::UsageError& error) {
        return Report(error.what(), asiohost::kExitUsage);
    } catch (const asiohost::Failure& error) {
        return Report(error.what(), asiohost::kExitFailed);
    } catch (const std::exception& error) {
        return Report(std::string("unexpected failure: ") + error.what(), asiohost::kExitFailed);
    }
}
