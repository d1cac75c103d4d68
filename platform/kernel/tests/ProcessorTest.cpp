// Processor features as a driver asks for them.
#include "platform/kernel/Wdm.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessorFeatures, AnswerWhatTheProcessorHasAndNothingUnknown)
{
#if defined(__x86_64__)
    EXPECT_TRUE(ExIsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) << "every x64 processor has SSE2";
    EXPECT_EQ(ExIsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE),
              __builtin_cpu_supports("ssse3") ? TRUE : FALSE);
#endif
    EXPECT_FALSE(ExIsProcessorFeaturePresent(0xFFFF)) << "a feature this layer does not know";
}

}  // namespace
