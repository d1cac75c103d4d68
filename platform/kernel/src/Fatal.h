// Ends the process with a message. The kernel layer uses it for driver and host
// bugs that would crash or hang the real platform: failing loudly at the point of
// the bug beats continuing in a state no real system could be in.
#pragma once

namespace kernel::detail {

[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kernel::detail
