// krv5mix's commands: list, get and set, over the mixer backend's view of the
// card host's cards.
#pragma once

#include "tools/krv5ctl/CommandLine.h"

namespace krv5mix {

// Runs the invocation's command (or prints help). Throws krv5ctl::UsageError or
// krv5ctl::CommandFailed.
void RunCommand(const krv5ctl::Invocation& invocation);

} // namespace krv5mix
