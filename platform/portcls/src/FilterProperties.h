// The properties that the port answers for a filter from its miniport's filter
// description: KSPROPSETID_Pin (instances, types, data flow, data ranges, data
// intersection, communication, category, name) and KSPROPSETID_Topology
// (categories, nodes, connections).
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/src/PinInstances.h"

namespace portcls::detail {

struct FilterState {
    const PCFILTER_DESCRIPTOR& description;
    PMINIPORT miniport;
    CPinInstances& pins; // open on this filter
};

// True for the sets answered here.
bool IsFilterDescriptionProperty(const KSPROPERTY& property);

// As DispatchPropertyRequest: *valueSize in is the buffer size; out the bytes
// produced, or with STATUS_BUFFER_OVERFLOW the bytes needed.
NTSTATUS AnswerFilterDescriptionProperty(const FilterState& filter, const void* request, ULONG requestSize,
                                         void* value, ULONG* valueSize);

// The pin descriptor, or null for an id the filter does not have.
const PCPIN_DESCRIPTOR* FindPin(const PCFILTER_DESCRIPTOR& description, ULONG pinId);

// Whether a data format (header and what follows it, format.FormatSize bytes)
// lies within one of the pin's data ranges.
bool FormatWithinPinRanges(const KSPIN_DESCRIPTOR& pin, const KSDATAFORMAT& format);

}  // namespace portcls::detail
