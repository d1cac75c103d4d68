// Pool bookkeeping for tests: leak checks per tag and injected allocation failures.
#pragma once

#include "platform/kernel/NtDef.h"

namespace kernel {

// Live allocations with the tag, or of all tags.
size_t OutstandingPoolAllocations(ULONG tag);
size_t OutstandingPoolAllocations();
size_t OutstandingPoolBytes(ULONG tag);

// Lets skip allocations with the tag (0 = any tag) succeed, then fails the next
// one, then behaves normally again. A later call replaces an armed failure.
void InjectPoolFailure(ULONG tag, unsigned skip = 0);
void ClearPoolFailure();

}  // namespace kernel
