// What an adapter registered with the port class system, for tests and the card host.
#pragma once

#include "platform/portcls/PortCls.h"

#include <string>
#include <vector>

namespace portcls {

struct SubdeviceInfo {
    std::u16string name;
    PUNKNOWN unknown; // as registered; valid while registered
};

struct PhysicalConnectionInfo {
    std::u16string fromSubdevice;
    ULONG fromPin;
    std::u16string toSubdevice;
    ULONG toPin;
};

// All of these take the functional device object of PcAddAdapterDevice; for any
// other device they give empty results.
std::vector<SubdeviceInfo> RegisteredSubdevices(PDEVICE_OBJECT deviceObject);
std::vector<PhysicalConnectionInfo> PhysicalConnections(PDEVICE_OBJECT deviceObject);
// Not referenced for the caller; null when none is registered.
PADAPTERPOWERMANAGEMENT RegisteredPowerManagement(PDEVICE_OBJECT deviceObject);
DEVICE_POWER_STATE CurrentDevicePowerState(PDEVICE_OBJECT deviceObject);
bool IsStarted(PDEVICE_OBJECT deviceObject);
// The physical device the adapter device was added for.
PDEVICE_OBJECT PhysicalDeviceOf(PDEVICE_OBJECT deviceObject);

}  // namespace portcls
