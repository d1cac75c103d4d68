// The registry of device interfaces: what IoRegisterDeviceInterface recorded for
// each physical device, and which interfaces are enabled (their link exists).
#pragma once

#include "platform/kernel/Io.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::detail {

class DeviceInterfaces {
public:
    static DeviceInterfaces& Instance();

    // The interface's full name "\??\<link>[\<reference>]" (registered on first use).
    NTSTATUS Register(PDEVICE_OBJECT physicalDevice, const GUID& category, std::u16string_view reference,
                      std::u16string* name);
    NTSTATUS SetState(std::u16string_view name, bool enable);
    // User paths of the enabled interfaces of the category, in registration order.
    std::vector<std::u16string> EnabledPaths(const GUID& category);
    // The physical device is going away: its interfaces and links go with it.
    void Forget(PDEVICE_OBJECT physicalDevice);

private:
    DeviceInterfaces() = default;

    struct Interface {
        PDEVICE_OBJECT physicalDevice;
        GUID category;
        std::u16string link;      // "<instance id with '#'>#{category}", without "\??\"
        std::u16string reference; // "" or the reference string
        bool enabled;
    };

    static std::u16string FullName(const Interface& entry);
    // Enabled interfaces that share the entry's link; with mutex_ held.
    size_t EnabledOnLink(const Interface& entry) const;

    std::mutex mutex_;
    std::vector<Interface> interfaces_; // in registration order
};

}  // namespace kernel::detail
