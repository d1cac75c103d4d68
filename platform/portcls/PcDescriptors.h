// What a miniport describes to its port: automation tables (property, method and
// event items with their handlers), pins, nodes, connections and the filter, and
// the requests the port hands to the handlers. The platform's names and layouts.
#pragma once

#include "platform/kernel/Wdm.h"
#include "platform/portcls/Ks.h"
#include "platform/portcls/Unknown.h"

struct _PCPROPERTY_REQUEST;
struct _PCMETHOD_REQUEST;
struct _PCEVENT_REQUEST;
typedef struct _PCPROPERTY_REQUEST PCPROPERTY_REQUEST, *PPCPROPERTY_REQUEST;
typedef struct _PCMETHOD_REQUEST PCMETHOD_REQUEST, *PPCMETHOD_REQUEST;
typedef struct _PCEVENT_REQUEST PCEVENT_REQUEST, *PPCEVENT_REQUEST;

typedef NTSTATUS (*PCPFNPROPERTY_HANDLER)(PPCPROPERTY_REQUEST propertyRequest);
typedef NTSTATUS (*PCPFNMETHOD_HANDLER)(PPCMETHOD_REQUEST methodRequest);
typedef NTSTATUS (*PCPFNEVENT_HANDLER)(PPCEVENT_REQUEST eventRequest);

// ---- Automation items ----------------------------------------------------------------
// The verbs a property item serves (a request's verb must be among them).
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_GET = KSPROPERTY_TYPE_GET;
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_SET = KSPROPERTY_TYPE_SET;
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_BASICSUPPORT = KSPROPERTY_TYPE_BASICSUPPORT;
inline constexpr ULONG PCPROPERTY_ITEM_FLAG_DEFAULTVALUES = KSPROPERTY_TYPE_DEFAULTVALUES;

typedef struct {
    const GUID* Set;
    ULONG Id;
    ULONG Flags; // PCPROPERTY_ITEM_FLAG_*
    PCPFNPROPERTY_HANDLER Handler;
} PCPROPERTY_ITEM, *PPCPROPERTY_ITEM;

typedef struct {
    const GUID* Set;
    ULONG Id;
    ULONG Flags;
    PCPFNMETHOD_HANDLER Handler;
} PCMETHOD_ITEM, *PPCMETHOD_ITEM;

inline constexpr ULONG PCEVENT_ITEM_FLAG_ENABLE = 0x00000001;
inline constexpr ULONG PCEVENT_ITEM_FLAG_ONESHOT = 0x00000002;
inline constexpr ULONG PCEVENT_ITEM_FLAG_BASICSUPPORT = 0x00000200;

typedef struct {
    const GUID* Set;
    ULONG Id;
    ULONG Flags; // PCEVENT_ITEM_FLAG_*
    PCPFNEVENT_HANDLER Handler;
} PCEVENT_ITEM, *PPCEVENT_ITEM;

typedef struct {
    ULONG PropertyItemSize; // stride of Properties
    ULONG PropertyCount;
    const PCPROPERTY_ITEM* Properties;
    ULONG MethodItemSize;
    ULONG MethodCount;
    const PCMETHOD_ITEM* Methods;
    ULONG EventItemSize;
    ULONG EventCount;
    const PCEVENT_ITEM* Events;
    ULONG Reserved;
} PCAUTOMATION_TABLE, *PPCAUTOMATION_TABLE;

#define DEFINE_PCAUTOMATION_TABLE_PROP(AutomationTable, PropertyTable)                                       \
    const PCAUTOMATION_TABLE AutomationTable = {sizeof(PropertyTable[0]), SIZEOF_ARRAY(PropertyTable),       \
                                                (const PCPROPERTY_ITEM*)PropertyTable, 0, 0, nullptr, 0, 0, \
                                                nullptr, 0}

#define DEFINE_PCAUTOMATION_TABLE_PROP_EVENT(AutomationTable, PropertyTable, EventTable)                    \
    const PCAUTOMATION_TABLE AutomationTable = {sizeof(PropertyTable[0]),   SIZEOF_ARRAY(PropertyTable),     \
                                                (const PCPROPERTY_ITEM*)PropertyTable,                      \
                                                0,                          0,                               \
                                                nullptr,                    sizeof(EventTable[0]),           \
                                                SIZEOF_ARRAY(EventTable),   (const PCEVENT_ITEM*)EventTable, \
                                                0}

// ---- Requests handed to the handlers --------------------------------------------------
// Node of a request addressed to the filter rather than one of its nodes.
inline constexpr ULONG PCFILTER_NODE = ULONG(-1);

struct _PCPROPERTY_REQUEST {
    PUNKNOWN MajorTarget; // the miniport
    PUNKNOWN MinorTarget; // the stream for pin requests, null for filter and node requests
    ULONG Node;           // PCFILTER_NODE for filter requests
    const PCPROPERTY_ITEM* PropertyItem;
    ULONG Verb; // KSPROPERTY_TYPE_GET, SET or BASICSUPPORT (TOPOLOGY cleared)
    ULONG InstanceSize;
    PVOID Instance; // what follows the request header (the channel of a node request)
    ULONG ValueSize; // buffer size in; bytes the handler produced (or needs) out
    PVOID Value;
    PIRP Irp;
};

inline constexpr ULONG PCMETHOD_VERB_EXECUTE = 0x00000001;

struct _PCMETHOD_REQUEST {
    PUNKNOWN MajorTarget;
    PUNKNOWN MinorTarget;
    ULONG Node;
    const PCMETHOD_ITEM* MethodItem;
    ULONG Verb;
};

// The platform's event entry; its contents belong to the port.
struct _KSEVENT_ENTRY;
typedef struct _KSEVENT_ENTRY KSEVENT_ENTRY, *PKSEVENT_ENTRY;

inline constexpr ULONG PCEVENT_VERB_NONE = 0;
inline constexpr ULONG PCEVENT_VERB_ADD = 1;
inline constexpr ULONG PCEVENT_VERB_REMOVE = 2;
inline constexpr ULONG PCEVENT_VERB_SUPPORT = 4;

struct _PCEVENT_REQUEST {
    PUNKNOWN MajorTarget;
    PUNKNOWN MinorTarget;
    ULONG Node;
    const PCEVENT_ITEM* EventItem;
    PKSEVENT_ENTRY EventEntry;
    ULONG Verb;
    PIRP Irp;
};

// ---- Filter description ------------------------------------------------------------------
typedef struct {
    ULONG MaxGlobalInstanceCount;
    ULONG MaxFilterInstanceCount;
    ULONG MinFilterInstanceCount;
    const PCAUTOMATION_TABLE* AutomationTable;
    KSPIN_DESCRIPTOR KsPinDescriptor;
} PCPIN_DESCRIPTOR, *PPCPIN_DESCRIPTOR;

typedef struct {
    ULONG Flags;
    const PCAUTOMATION_TABLE* AutomationTable;
    const GUID* Type;
    const GUID* Name;
} PCNODE_DESCRIPTOR, *PPCNODE_DESCRIPTOR;

// FromNode / ToNode PCFILTER_NODE: the pin is a pin of the filter.
typedef struct {
    ULONG FromNode;
    ULONG FromNodePin;
    ULONG ToNode;
    ULONG ToNodePin;
} PCCONNECTION_DESCRIPTOR, *PPCCONNECTION_DESCRIPTOR;

typedef struct {
    ULONG Version;
    const PCAUTOMATION_TABLE* AutomationTable;
    ULONG PinSize; // stride of Pins
    ULONG PinCount;
    const PCPIN_DESCRIPTOR* Pins;
    ULONG NodeSize; // stride of Nodes
    ULONG NodeCount;
    const PCNODE_DESCRIPTOR* Nodes;
    ULONG ConnectionCount;
    const PCCONNECTION_DESCRIPTOR* Connections;
    ULONG CategoryCount;
    const GUID* Categories;
} PCFILTER_DESCRIPTOR, *PPCFILTER_DESCRIPTOR;
