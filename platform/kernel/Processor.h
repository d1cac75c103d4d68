// What the processor offers, as drivers ask before taking an optional code path.
#pragma once

#include "platform/kernel/NtDef.h"

#define PF_XMMI64_INSTRUCTIONS_AVAILABLE 10
#define PF_SSE3_INSTRUCTIONS_AVAILABLE 13
#define PF_SSSE3_INSTRUCTIONS_AVAILABLE 36
#define PF_SSE4_1_INSTRUCTIONS_AVAILABLE 37
#define PF_SSE4_2_INSTRUCTIONS_AVAILABLE 38

// TRUE when the processor has the feature; FALSE for features this layer does not
// know (a driver then keeps to its portable path).
BOOLEAN ExIsProcessorFeaturePresent(ULONG processorFeature);
