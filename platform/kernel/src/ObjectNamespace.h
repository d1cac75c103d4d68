// The named objects of the I/O manager: devices ("\Device\X") and symbolic links
// ("\DosDevices\X"), one case-insensitive namespace as on the platform.
#pragma once

#include "platform/kernel/Io.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::detail {

class ObjectNamespace {
public:
    static ObjectNamespace& Instance();

    // "\??\X" and "\GLOBAL??\X" name the same object as "\DosDevices\X".
    static std::u16string Canonical(std::u16string_view name);

    NTSTATUS InsertDevice(std::u16string_view name, PDEVICE_OBJECT device);
    void RemoveDevice(std::u16string_view name);
    NTSTATUS InsertLink(std::u16string_view link, std::u16string_view target);
    NTSTATUS RemoveLink(std::u16string_view link);
    // Follows links; null when the name leads to no device.
    PDEVICE_OBJECT ResolveDevice(std::u16string_view name);
    bool FindLink(std::u16string_view link, std::u16string* target);
    // Links whose target is the device's name.
    std::vector<std::u16string> LinksTo(std::u16string_view deviceName);

private:
    ObjectNamespace() = default;
    static std::u16string Key(std::u16string_view name);

    struct Entry {
        std::u16string name;
        PDEVICE_OBJECT device = nullptr; // a device, or
        std::u16string linkTarget;       // a link
    };

    std::mutex mutex_;
    std::map<std::u16string, Entry> entries_;
};

}  // namespace kernel::detail
