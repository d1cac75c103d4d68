// What every command-line tool of the package does around its commands: parse the
// words, run the command, and turn failures into a message (JSON with --json) and
// the exit status the tools document (0 done, 1 failed, 2 bad command line).
#pragma once

#include "tools/krv5ctl/CommandLine.h"

namespace krv5ctl {

using CommandRunner = void (*)(const Invocation& invocation);

int RunTool(const char* toolName, int argc, char** argv, CommandRunner run);

} // namespace krv5ctl
