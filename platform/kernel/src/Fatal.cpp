/*
 * Reports fatal errors by writing a fixed prefix, the printf-formatted message and a newline to
 * stderr, then aborting. RtlAssert sends failed assertions down the same path.
 */
#include "platform/kernel/src/Fatal.h"

#include "platform/kernel/NtDef.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kernel::detail {

void Fatal(const char* format, ...)
{
    std::fputs("krv5 kernel: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    // The flush comes before abort so the message is not lost in a buffer.
    std::fflush(stderr);
    std::abort();
}

}  // namespace kernel::detail

VOID RtlAssert(PVOID FailedAssertion, PVOID FileName, ULONG LineNumber, PCHAR Message)
{
    kernel::detail::Fatal("assertion failed: %s%s%s at %s:%u", static_cast<const char*>(FailedAssertion),
                          Message ? " - " : "", Message ? Message : "", static_cast<const char*>(FileName),
                          static_cast<unsigned>(LineNumber));
}
