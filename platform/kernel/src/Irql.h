// The IRQL of the calling thread.
#pragma once

#include "platform/kernel/NtDef.h"

namespace kernel::detail {

KIRQL& CurrentIrql();

// Ends the process when the caller runs above maxIrql (what is named in the message).
void RequireIrqlAtMost(KIRQL maxIrql, const char* what);

}  // namespace kernel::detail
