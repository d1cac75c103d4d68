// Kernel build: the WDM names come from the toolchain's own headers.
#pragma once

#include "KernelPrelude.h"
