// One asiohost invocation: find and load the driver, show it, stream, and act on
// reset requests as hosts do.
#pragma once

#include "tools/asiohost/Options.h"

namespace asiohost {

// The exit status; throws Failure or UsageError.
int RunHost(const Options& options);

} // namespace asiohost
