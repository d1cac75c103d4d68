// Diagnostic texts of the driver. The driver writes no log, so the trace outputs
// nothing; the texts stay at the places where a developer looking for a fault
// would want them, and a debug build can route them anywhere from one function.
#pragma once

namespace asiokrv5 {

void AsioTrace(const char* text);
// A text with one %d, formatted before it is traced.
void AsioTraceValue(const char* format, long value);

} // namespace asiokrv5
