/*
 * Lets the host inspect what an adapter device registered with the port class system. Each
 * function finds the device's DeviceContext by its device object and reads one piece of state from
 * it. A device without a context yields an empty list, null, PowerDeviceUnspecified or false,
 * depending on the function.
 */
#include "platform/portcls/host/PortClsInspect.h"

#include "platform/portcls/src/DeviceContext.h"

namespace portcls {

using detail::DeviceContext;

std::vector<SubdeviceInfo> RegisteredSubdevices(PDEVICE_OBJECT deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    return context ? context->Subdevices() : std::vector<SubdeviceInfo>();
}

std::vector<PhysicalConnectionInfo> PhysicalConnections(PDEVICE_OBJECT deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    return context ? context->Connections() : std::vector<PhysicalConnectionInfo>();
}

PADAPTERPOWERMANAGEMENT RegisteredPowerManagement(PDEVICE_OBJECT deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    return context ? context->PowerManagement() : nullptr;
}

DEVICE_POWER_STATE CurrentDevicePowerState(PDEVICE_OBJECT deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    return context ? context->PowerState() : PowerDeviceUnspecified;
}

bool IsStarted(PDEVICE_OBJECT deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    // Unknown devices count as not started.
    return context && context->Started();
}

PDEVICE_OBJECT PhysicalDeviceOf(PDEVICE_OBJECT deviceObject)
{
    DeviceContext* context = DeviceContext::Find(deviceObject);
    return context ? context->PhysicalDevice() : nullptr;
}

}  // namespace portcls
