// What the port class system keeps for each adapter device: the start callback,
// the stack below it, and what the adapter registered.
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/host/PortClsInspect.h"

#include <mutex>
#include <string>
#include <vector>

namespace portcls::detail {

class DeviceContext {
public:
    DeviceContext(PDEVICE_OBJECT device, PDEVICE_OBJECT physicalDevice, PDEVICE_OBJECT lowerDevice,
                  PCPFNSTARTDEVICE startDevice, ULONG maxObjects);
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // The context of a device added with PcAddAdapterDevice, or null.
    static DeviceContext* Find(PVOID device);
    static void Add(DeviceContext* context);
    static void Remove(DeviceContext* context);

    PDEVICE_OBJECT Device() const { return device_; }
    PDEVICE_OBJECT PhysicalDevice() const { return physicalDevice_; }
    PDEVICE_OBJECT LowerDevice() const { return lowerDevice_; }
    PCPFNSTARTDEVICE StartCallback() const { return startDevice_; }

    // A port registered as a subdevice is offered to clients as device interfaces
    // (KSCATEGORY_AUDIO and its port's categories) with its name as reference string.
    NTSTATUS AddSubdevice(std::u16string_view name, PUNKNOWN unknown);
    NTSTATUS AddConnection(PUNKNOWN from, ULONG fromPin, PUNKNOWN to, ULONG toPin);
    // Takes over the reference.
    void SetPowerManagement(PADAPTERPOWERMANAGEMENT powerManagement);
    // Referenced for the caller, or null.
    PADAPTERPOWERMANAGEMENT ReferencePowerManagement();
    // Drops subdevices (disabling their interfaces), connections and power management.
    void ReleaseRegistrations();
    // Tells every registered port whose miniport offers IPowerNotify of the new state.
    void NotifyPorts(POWER_STATE state);

    void SetStarted(bool started);
    bool Started();
    DEVICE_POWER_STATE PowerState();
    void SetPowerState(DEVICE_POWER_STATE state);

    std::vector<SubdeviceInfo> Subdevices();
    std::vector<PhysicalConnectionInfo> Connections();
    PADAPTERPOWERMANAGEMENT PowerManagement();

private:
    NTSTATUS InsertSubdevice(std::u16string_view name, PUNKNOWN unknown);
    // Registers and enables the interfaces of a port's filter.
    NTSTATUS EnableInterfaces(std::u16string_view name, PUNKNOWN unknown);
    void DisableInterfaces();

    // The name of the registered subdevice that is the same object as unknown.
    bool SubdeviceNameOf(PUNKNOWN unknown, std::u16string* name);

    const PDEVICE_OBJECT device_;
    const PDEVICE_OBJECT physicalDevice_;
    const PDEVICE_OBJECT lowerDevice_;
    const PCPFNSTARTDEVICE startDevice_;
    const ULONG maxObjects_;

    std::mutex mutex_;
    std::vector<SubdeviceInfo> subdevices_;
    std::vector<PhysicalConnectionInfo> connections_;
    std::vector<std::u16string> interfaces_; // symbolic link names, enabled
    PADAPTERPOWERMANAGEMENT powerManagement_ = nullptr;
    bool started_ = false;
    DEVICE_POWER_STATE powerState_ = PowerDeviceD0;
};

}  // namespace portcls::detail
