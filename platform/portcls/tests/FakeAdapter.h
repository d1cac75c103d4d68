// A small adapter driver over the port class system, shaped like a real one: entry
// routine, AddDevice, a start callback that creates and registers two ports with
// their miniports, joins them and registers its power management.
#pragma once

#include "platform/portcls/PortCls.h"

#include <vector>

namespace fake {

inline constexpr ULONG kTag = 'Fake';

struct StartRecord {
    int calls = 0;
    ULONG ports = 0;
    ULONG interrupts = 0;
    ULONG_PTR portStart[2] = {};
    ULONG portLength[2] = {};
    ULONG vector = 0;
};

struct PowerRecord {
    std::vector<DEVICE_POWER_STATE> changes;
    std::vector<DEVICE_POWER_STATE> queries;
    // QueryPowerChangeState refuses this state with STATUS_NOT_IMPLEMENTED.
    DEVICE_POWER_STATE refused = PowerDeviceUnspecified;
};

// What the next start does and what the last one saw.
struct Behaviour {
    NTSTATUS startResult = STATUS_SUCCESS;
    StartRecord start;
    PowerRecord power;
};

Behaviour& State();

NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath);

// A trivial reference-counted object, as a miniport stands in the port's Init.
NTSTATUS NewMiniport(PUNKNOWN* unknown);

}  // namespace fake
