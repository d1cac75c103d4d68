// The tools' shared frame: command line, errors, exit status.
#include "tools/krv5ctl/ToolMain.h"

#include "tools/krv5ctl/Errors.h"
#include "tools/krv5ctl/JsonObject.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace krv5ctl {
namespace {

// Also for a command line that does not parse, so scan the words themselves.
bool WantsJson(int argc, const char* const* argv)
{
    // The scan stops at "--", so a --json after it is not counted.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            return true;
        }
    }
    return false;
}

int Report(const char* toolName, const std::string& message, int status, bool json)
{
    if (json) {
        // A JSON error is one object on stderr, for example {"error":"no command
        // given","exitStatus":2}, with no help hint.
        const std::string text =
            JsonObject().AddString("error", message).AddNumber("exitStatus", status).Text();
        std::fprintf(stderr, "%s\n", text.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", toolName, message.c_str());
        if (status == kExitUsage) {
            std::fprintf(stderr, "run '%s --help' for help\n", toolName);
        }
    }
    return status;
}

} // namespace

int RunTool(const char* toolName, int argc, char** argv, CommandRunner run)
{
    const bool json = WantsJson(argc, argv);
    try {
        // The timeout is applied before the command runs, so it is in force for every call the
        // command makes.
        const Invocation invocation = ParseCommandLine(argc, argv);
        ApplyCallTimeout(invocation.timeoutMs);
        run(invocation);
        return 0;
    } catch (const UsageError& error) {
        return Report(toolName, error.what(), kExitUsage, json);
    } catch (const CommandFailed& error) {
        return Report(toolName, error.what(), kExitFailed, json);
    } catch (const std::exception& error) {
        return Report(toolName, std::string("unexpected failure: ") + error.what(), kExitFailed, json);
    }
}

} // namespace krv5ctl
