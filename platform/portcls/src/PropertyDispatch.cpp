// Property requests through a filter's automation tables.
#include "platform/portcls/host/PortClsKs.h"

#include <cstring>
#include <vector>

namespace {

// The three verbs a request or item may carry. Masking an item's flags with them gives the access
// it reports.
constexpr ULONG kVerbs = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT;

// Searches the table for the first item matching both set and id. Items without a Set pointer
// never match, and a null table or item list gives null.
const PCPROPERTY_ITEM* FindPropertyItem(const PCAUTOMATION_TABLE* table, REFGUID set, ULONG id)
{
    if (!table || !table->Properties) {
        return nullptr;
    }
    // Miniports may extend items, so the table's stride counts, not our size.
    const ULONG stride = table->PropertyItemSize ? table->PropertyItemSize : sizeof(PCPROPERTY_ITEM);
    const auto* items = reinterpret_cast<const UCHAR*>(table->Properties);
    for (ULONG i = 0; i < table->PropertyCount; ++i) {
        const auto* item = reinterpret_cast<const PCPROPERTY_ITEM*>(items + i * stride);
        if (item->Set && IsEqualGUID(*item->Set, set) && item->Id == id) {
            return item;
        }
    }
    return nullptr;
}

// The port's answer when the item's handler does not serve BASICSUPPORT.
NTSTATUS DefaultBasicSupport(const PCPROPERTY_ITEM& item, void* value, ULONG* valueSize)
{
    // The reported access is the item's own verbs plus BASICSUPPORT: an item flagged GET only
    // reports GET | BASICSUPPORT.
    const ULONG accessFlags = (item.Flags & kVerbs) | KSPROPERTY_TYPE_BASICSUPPORT;
    // A zero-sized buffer is a size query, answered with the full description's size and a
    // buffer-overflow status.
    if (*valueSize == 0) {
        *valueSize = sizeof(KSPROPERTY_DESCRIPTION);
        return STATUS_BUFFER_OVERFLOW;
    }
    // The full description is written when it fits. Otherwise a buffer of at least a ULONG gets
    // just the access flags, and anything smaller gets size 0 with a too-small status.
    if (*valueSize >= sizeof(KSPROPERTY_DESCRIPTION)) {
        KSPROPERTY_DESCRIPTION description{};
        description.AccessFlags = accessFlags;
        description.DescriptionSize = sizeof(KSPROPERTY_DESCRIPTION);
        description.PropTypeSet.Set = KSPROPTYPESETID_General;
        description.PropTypeSet.Id = VT_ILLEGAL;
        std::memcpy(value, &description, sizeof(description));
        *valueSize = sizeof(description);
        return STATUS_SUCCESS;
    }
    if (*valueSize >= sizeof(ULONG)) {
        std::memcpy(value, &accessFlags, sizeof(accessFlags));
        *valueSize = sizeof(accessFlags);
        return STATUS_SUCCESS;
    }
    *valueSize = 0;
    return STATUS_BUFFER_TOO_SMALL;
}

}  // namespace

namespace portcls {

// Finds the property item for a request in the filter's table, or in a node's table for topology
// requests, then calls its handler. *valueSize is the buffer size on entry and the reported size
// on return.
NTSTATUS DispatchPropertyRequest(const PCFILTER_DESCRIPTOR& filter, PUNKNOWN miniport, const void* request,
                                 ULONG requestSize, void* value, ULONG* valueSize, PIRP irp)
{
    // value may be null only for a size query, where *valueSize is 0.
    if (!request || requestSize < sizeof(KSPROPERTY) || !valueSize || (*valueSize && !value)) {
        return STATUS_INVALID_PARAMETER;
    }
    // A copy: aligned for the handler, and its instance is the handler's to read.
    std::vector<UCHAR> copy(static_cast<const UCHAR*>(request), static_cast<const UCHAR*>(request) + requestSize);
    KSPROPERTY property;
    std::memcpy(&property, copy.data(), sizeof(property));

    // With the topology bit removed, exactly one verb must remain, so combinations such as GET |
    // SET are rejected.
    const ULONG verb = property.Flags & ~KSPROPERTY_TYPE_TOPOLOGY;
    if (verb != KSPROPERTY_TYPE_GET && verb != KSPROPERTY_TYPE_SET && verb != KSPROPERTY_TYPE_BASICSUPPORT) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    ULONG node = PCFILTER_NODE;
    ULONG headerSize = sizeof(KSPROPERTY);
    const PCAUTOMATION_TABLE* table = filter.AutomationTable;
    // A node request carries a KSNODEPROPERTY header, and its NodeId selects that node's
    // automation table. An id at or beyond NodeCount gives not-found, and nodes are walked at
    // NodeSize when it is set.
    if (property.Flags & KSPROPERTY_TYPE_TOPOLOGY) {
        if (requestSize < sizeof(KSNODEPROPERTY)) {
            return STATUS_INVALID_PARAMETER;
        }
        KSNODEPROPERTY nodeProperty;
        std::memcpy(&nodeProperty, copy.data(), sizeof(nodeProperty));
        node = nodeProperty.NodeId;
        if (node >= filter.NodeCount || !filter.Nodes) {
            return STATUS_NOT_FOUND;
        }
        const ULONG stride = filter.NodeSize ? filter.NodeSize : sizeof(PCNODE_DESCRIPTOR);
        table = reinterpret_cast<const PCNODE_DESCRIPTOR*>(reinterpret_cast<const UCHAR*>(filter.Nodes) +
                                                           node * stride)
                    ->AutomationTable;
        // Instance data then starts after the larger node header.
        headerSize = sizeof(KSNODEPROPERTY);
    }

    const PCPROPERTY_ITEM* item = FindPropertyItem(table, property.Set, property.Id);
    if (!item) {
        return STATUS_NOT_FOUND;
    }
    // The default answer is used whenever the item does not flag BASICSUPPORT or has no handler.
    if (verb == KSPROPERTY_TYPE_BASICSUPPORT &&
        (!(item->Flags & KSPROPERTY_TYPE_BASICSUPPORT) || !item->Handler)) {
        return DefaultBasicSupport(*item, value, valueSize);
    }
    // Any other verb needs both the item's flag for it and a handler.
    if (!(item->Flags & verb) || !item->Handler) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }

    const ULONG bufferSize = *valueSize;
    PCPROPERTY_REQUEST propertyRequest{};
    propertyRequest.MajorTarget = miniport;
    propertyRequest.MinorTarget = nullptr;
    propertyRequest.Node = node;
    propertyRequest.PropertyItem = item;
    propertyRequest.Verb = verb;
    // The instance is whatever follows the header. A request 4 bytes longer than its header gives
    // a 4-byte instance pointing into the copy.
    propertyRequest.InstanceSize = requestSize - headerSize;
    propertyRequest.Instance = propertyRequest.InstanceSize ? copy.data() + headerSize : nullptr;
    propertyRequest.ValueSize = bufferSize;
    // A zero-sized buffer reaches the handler as a null Value, so it can report the size it needs.
    propertyRequest.Value = bufferSize ? value : nullptr;
    propertyRequest.Irp = irp;
    const NTSTATUS status = item->Handler(&propertyRequest);

    // On success the reported size is clamped to the buffer. On a buffer-overflow or too-small
    // status, the handler's size is passed through as the required size; other failures report 0.
    if (NT_SUCCESS(status)) {
        // More than the buffer cannot have been written; the caller sees no more.
        *valueSize = propertyRequest.ValueSize < bufferSize ? propertyRequest.ValueSize : bufferSize;
    } else if (status == STATUS_BUFFER_OVERFLOW || status == STATUS_BUFFER_TOO_SMALL) {
        *valueSize = propertyRequest.ValueSize;
    } else {
        *valueSize = 0;
    }
    return status;
}

}  // namespace portcls
