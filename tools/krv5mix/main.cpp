// krv5mix: the card's mixer lines and controls, as the mixer interface shows them
// to programs, from the command line.
#include "tools/krv5mix/MixerCommands.h"

#include "tools/krv5ctl/Errors.h"
#include "tools/krv5ctl/JsonObject.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Also for a command line that does not parse, so scan the words themselves.
bool WantsJson(int argc, const char* const* argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            return true;
        }
    }
    return false;
}

int Report(const std::string& message, int status, bool json)
{
    if (json) {
        const std::string text =
            krv5ctl::JsonObject().AddString("error", message).AddNumber("exitStatus", status).Text();
        std::fprintf(stderr, "%s\n", text.c_str());
    } else {
        std::fprintf(stderr, "krv5mix: %s\n", message.c_str());
        if (status == krv5ctl::kExitUsage) {
            std::fprintf(stderr, "run 'krv5mix --help' for help\n");
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const bool json = WantsJson(argc, argv);
    try {
        krv5mix::RunCommand(krv5ctl::ParseCommandLine(argc, argv));
        return 0;
    } catch (const krv5ctl::UsageError& error) {
        return Report(error.what(), krv5ctl::kExitUsage, json);
    } catch (const krv5ctl::CommandFailed& error) {
        return Report(error.what(), krv5ctl::kExitFailed, json);
    } catch (const std::exception& error) {
        return Report(std::string("unexpected failure: ") + error.what(), krv5ctl::kExitFailed, json);
    }
}
