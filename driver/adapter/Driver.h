// Driver-wide state: the table of started cards and the private control device.
#pragma once

#include "platform/kernel/Wdm.h"

#include "driver/adapter/AdapterCommon.h"

inline constexpr ULONG MAX_ADAPTERS = 4;

// Cards in start order. Each entry holds a reference; a card identifier handed to
// a client names one entry, and an entry is withdrawn when its device stops or goes
// away (AdapterTable.h). Guarded by `lock`.
struct ADAPTER_TABLE {
    PADAPTERCOMMON entries[MAX_ADAPTERS];
    ULONG count;
    PADAPTERCOMMON current; // the first card: used by requests that name no card
    ULONG wdmIndex;         // 0: WDM 1.0x20 (or unknown), 1: 1.0x10, 2: 1.05, 3: 1.00

    PDEVICE_OBJECT devices[MAX_ADAPTERS]; // the card's functional device object
    ULONG ids[MAX_ADAPTERS];              // identifiers handed out in the card list
    ULONG users[MAX_ADAPTERS];            // requests holding the entry right now
    BOOLEAN withdrawing[MAX_ADAPTERS];    // no longer found, waiting for its users
    ULONG lastSerial;                     // identifiers are never reused
    KSPIN_LOCK lock;
    KEVENT released;                      // a withdrawing entry's last user left
};

extern ADAPTER_TABLE g_Adapters;

// \Device\KRV5Cntrl, created at driver entry; the dispatch routines recognise its
// requests by this pointer.
extern PDEVICE_OBJECT g_ControlDevice;

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath);
