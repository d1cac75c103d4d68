/*
 * Discards every trace text; AsioTraceValue first formats its value into 160 bytes, cutting off
 * longer texts.
 */
#include "asio/AsioTrace.h"

#include <cstdio>

namespace asiokrv5 {

void AsioTrace(const char* text)
{
    (void)text;
}

void AsioTraceValue(const char* format, long value)
{
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    AsioTrace(text);
}

} // namespace asiokrv5
