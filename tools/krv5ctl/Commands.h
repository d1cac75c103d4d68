// krv5ctl's commands: list, get, set, meters, board and help.
#pragma once

#include "tools/krv5ctl/CommandLine.h"

#include <string>

namespace krv5ctl {

// Carries out the command and prints its output; throws UsageError or
// CommandFailed.
void RunCommand(const Invocation& invocation);

} // namespace krv5ctl
