// A small adapter driver over the port class system, shaped like a real one: entry
// routine, AddDevice, a start callback that creates and registers two ports with
// their miniports (TestTopology, TestWave), joins them and registers its power management.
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

// Who heard of a device power change, in the order they heard it.
struct PowerEvent {
    enum Who { Adapter, Miniport } who;
    DEVICE_POWER_STATE state;
    bool operator==(const PowerEvent& other) const { return who == other.who && state == other.state; }
};

struct PowerRecord {
    std::vector<DEVICE_POWER_STATE> changes;
    std::vector<DEVICE_POWER_STATE> queries;
    std::vector<PowerEvent> order; // the adapter's changes and the wave miniport's notifications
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


}  // namespace fake
