// Processor features as a driver asks for them.
#include "platform/kernel/Wdm.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The flags the Linux kernel lists for the first processor; empty when unreadable.
std::set<std::string> CpuinfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with position 0 only matches at the start of the line, making it a prefix test.
        if (line.rfind("flags", 0) == 0) {
            // If a line had no colon, find would return npos, and npos + 1 wraps to 0, keeping the
            // whole line.
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> flags;
            for (std::string word; words >> word;) {
                flags.insert(word);
            }
            // Returns at the first "flags" line, which belongs to the first processor listed.
            return flags;
        }
    }
    return {};
}

TEST(ProcessorFeatures, AnswerWhatTheProcessorReportsThroughCpuidAndTheLinuxKernel)
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // Leaf 1 carries these feature bits in ecx and edx; __get_cpuid returns false if the leaf is
    // unsupported.
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    struct Case {
        ULONG feature;
        bool present;          // CPUID leaf 1
        const char* linuxFlag; // its name in /proc/cpuinfo
    };
    // The kernel names SSE3 "pni", so the flag names do not all match the feature names.
    const Case cases[] = {
        {PF_XMMI64_INSTRUCTIONS_AVAILABLE, (edx & bit_SSE2) != 0, "sse2"},
        {PF_SSE3_INSTRUCTIONS_AVAILABLE, (ecx & bit_SSE3) != 0, "pni"},
        {PF_SSSE3_INSTRUCTIONS_AVAILABLE, (ecx & bit_SSSE3) != 0, "ssse3"},
        {PF_SSE4_1_INSTRUCTIONS_AVAILABLE, (ecx & bit_SSE4_1) != 0, "sse4_1"},
        {PF_SSE4_2_INSTRUCTIONS_AVAILABLE, (ecx & bit_SSE4_2) != 0, "sse4_2"},
    };
    const std::set<std::string> flags = CpuinfoFlags();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linuxFlag);
        const bool answer = ExIsProcessorFeaturePresent(c.feature) != FALSE;
        EXPECT_EQ(answer, c.present) << "against CPUID";
        // When /proc/cpuinfo could not be read, only CPUID is compared.
        if (!flags.empty()) {
            EXPECT_EQ(answer, flags.count(c.linuxFlag) != 0) << "against /proc/cpuinfo";
        }
    }
#if defined(__x86_64__)
    EXPECT_TRUE(ExIsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE)) << "every x64 processor has SSE2";
#endif
#endif
    // Outside both conditionals, so every architecture checks that an unknown feature number reads
    // as absent.
    EXPECT_FALSE(ExIsProcessorFeaturePresent(0xFFFF)) << "a feature this layer does not know";
}

}  // namespace
