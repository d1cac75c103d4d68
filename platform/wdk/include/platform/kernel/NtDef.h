// Kernel build: the basic kernel names come from the toolchain's WDM headers.
#pragma once

#include "KernelPrelude.h"
