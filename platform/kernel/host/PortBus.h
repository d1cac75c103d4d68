// The bus that READ_PORT_*/WRITE_PORT_* reach: a host (the simulated card) maps
// what answers each I/O range.
#pragma once

#include "platform/kernel/NtDef.h"

namespace kernel {

struct IPortRange {
    // offset from the mapped base; width 1, 2 or 4 bytes.
    virtual ULONG Read(ULONG offset, unsigned width) = 0;
    virtual void Write(ULONG offset, unsigned width, ULONG value) = 0;

protected:
    ~IPortRange() = default;
};

// The range must outlive its mapping. Mapping over an existing range, or a zero
// length, ends the process with a message (a host bug).
void MapPortRange(ULONG_PTR base, ULONG length, IPortRange* range);
// Ends the process when nothing is mapped at base.
void UnmapPortRange(ULONG_PTR base);
bool IsPortRangeMapped(ULONG_PTR base);

}  // namespace kernel
