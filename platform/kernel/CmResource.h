// Hardware resource descriptions handed to a driver when its device starts.
#pragma once

#include "platform/kernel/NtDef.h"

// Only these interface types are declared, and the values between them are left out.
typedef enum _INTERFACE_TYPE {
    InterfaceTypeUndefined = -1,
    Internal = 0,
    Isa = 1,
    PCIBus = 5,
} INTERFACE_TYPE;

typedef UCHAR CM_RESOURCE_TYPE;
// A descriptor's Type picks which member of its union u holds the data.
inline constexpr CM_RESOURCE_TYPE CmResourceTypeNull = 0;
inline constexpr CM_RESOURCE_TYPE CmResourceTypePort = 1;
inline constexpr CM_RESOURCE_TYPE CmResourceTypeInterrupt = 2;
inline constexpr CM_RESOURCE_TYPE CmResourceTypeMemory = 3;
inline constexpr CM_RESOURCE_TYPE CmResourceTypeDma = 4;

typedef enum _CM_SHARE_DISPOSITION {
    CmResourceShareUndetermined = 0,
    CmResourceShareDeviceExclusive,
    CmResourceShareDriverExclusive,
    CmResourceShareShared,
} CM_SHARE_DISPOSITION;

// Flags of port and interrupt descriptors.
inline constexpr USHORT CM_RESOURCE_PORT_MEMORY = 0x0000;
// The memory value is zero, so a port is told apart by testing the IO bit. In the same way, a
// latched interrupt sets bit 0 and a level-sensitive one leaves it clear.
inline constexpr USHORT CM_RESOURCE_PORT_IO = 0x0001;
inline constexpr USHORT CM_RESOURCE_INTERRUPT_LEVEL_SENSITIVE = 0x0000;
inline constexpr USHORT CM_RESOURCE_INTERRUPT_LATCHED = 0x0001;

typedef struct _CM_PARTIAL_RESOURCE_DESCRIPTOR {
    UCHAR Type; // CmResourceType...
    UCHAR ShareDisposition;
    USHORT Flags;
    union {
        struct {
            PHYSICAL_ADDRESS Start;
            ULONG Length;
        } Generic, Port, Memory;
        struct {
            ULONG Level;
            ULONG Vector;
            KAFFINITY Affinity;
        } Interrupt;
        struct {
            ULONG Channel;
            ULONG Port;
            ULONG Reserved1;
        } Dma;
        struct {
            ULONG Data[3];
        } DevicePrivate;
    } u;
} CM_PARTIAL_RESOURCE_DESCRIPTOR, *PCM_PARTIAL_RESOURCE_DESCRIPTOR;

// Variable-length: Count descriptors follow.
typedef struct _CM_PARTIAL_RESOURCE_LIST {
    USHORT Version;
    USHORT Revision;
    ULONG Count;
    // Declared with one element, but the buffer is sized for Count, and indexes up to Count - 1
    // reach the descriptors that follow.
    CM_PARTIAL_RESOURCE_DESCRIPTOR PartialDescriptors[1];
} CM_PARTIAL_RESOURCE_LIST, *PCM_PARTIAL_RESOURCE_LIST;

typedef struct _CM_FULL_RESOURCE_DESCRIPTOR {
    INTERFACE_TYPE InterfaceType;
    ULONG BusNumber;
    // This list grows with its Count, so a following full descriptor starts after the last partial
    // descriptor, not at List[1]. With three partials it starts just past PartialDescriptors[2].
    CM_PARTIAL_RESOURCE_LIST PartialResourceList;
} CM_FULL_RESOURCE_DESCRIPTOR, *PCM_FULL_RESOURCE_DESCRIPTOR;

// Variable-length: Count full descriptors follow (this system always gives one).
typedef struct _CM_RESOURCE_LIST {
    // Only List[0] lies at a fixed offset; each later full descriptor has to be found by walking
    // past the partial descriptors of the one before it.
    ULONG Count;
    CM_FULL_RESOURCE_DESCRIPTOR List[1];
} CM_RESOURCE_LIST, *PCM_RESOURCE_LIST;
