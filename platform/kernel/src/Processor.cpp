/*
 * Answers processor feature queries from the host CPU for five SSE feature codes on x86 builds.
 * Every other code, and every code on other architectures, reports FALSE.
 */
#include "platform/kernel/Processor.h"

BOOLEAN ExIsProcessorFeaturePresent(ULONG processorFeature)
{
#if defined(__x86_64__) || defined(__i386__)
    // Initialises the CPU data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
    switch (processorFeature) {
    case PF_XMMI64_INSTRUCTIONS_AVAILABLE:
        return __builtin_cpu_supports("sse2") ? TRUE : FALSE;
    case PF_SSE3_INSTRUCTIONS_AVAILABLE:
        return __builtin_cpu_supports("sse3") ? TRUE : FALSE;
    case PF_SSSE3_INSTRUCTIONS_AVAILABLE:
        return __builtin_cpu_supports("ssse3") ? TRUE : FALSE;
    case PF_SSE4_1_INSTRUCTIONS_AVAILABLE:
        return __builtin_cpu_supports("sse4.1") ? TRUE : FALSE;
    case PF_SSE4_2_INSTRUCTIONS_AVAILABLE:
        return __builtin_cpu_supports("sse4.2") ? TRUE : FALSE;
    default:
        return FALSE;
    }
#else
    UNREFERENCED_PARAMETER(processorFeature);
    return FALSE;
#endif
}
