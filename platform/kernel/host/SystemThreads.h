// What tests can learn about the running system threads.
#pragma once

#include "platform/kernel/Threads.h"

#include <vector>

namespace kernel {

// System threads that have not ended, oldest first. The pointers are valid while
// the threads run; take a reference (ObReferenceObject) to keep one longer.
std::vector<PKTHREAD> LiveSystemThreads();
size_t LiveSystemThreadCount();

}  // namespace kernel
