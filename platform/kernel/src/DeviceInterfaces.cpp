// Device interfaces: a link per physical device and category, named after the
// device's instance path, that leads to the physical device (and so to the top of
// its stack); the reference string travels as the opened file's name.
#include "platform/kernel/src/DeviceInterfaces.h"

#include "platform/kernel/Pool.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Strings.h"
#include "platform/kernel/src/DeviceObjects.h"
#include "platform/kernel/src/ObjectNamespace.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace kernel::detail {

namespace {

// Pool tag of the name buffers that IoRegisterDeviceInterface hands back through symbolicLinkName.
constexpr ULONG kInterfaceNameTag = 'IfNm';
constexpr std::u16string_view kLinkPrefix = u"\\??\\";
// Replaces kLinkPrefix in the paths EnabledPaths returns.
constexpr std::u16string_view kUserPrefix = u"\\\\.\\";

// "{6994ad04-93ef-11d0-a3cc-00a0c9223196}", the platform's spelling in interface links.
std::u16string GuidText(const GUID& guid)
{
    // The braced form is 38 characters plus the terminating null, and every field is printed at
    // full fixed width in lowercase hex, so the text always fits exactly.
    char text[39];
    std::snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return ToU16(text);
}

std::u16string LinkFor(PDEVICE_OBJECT physicalDevice, const GUID& category)
{
    // Every '\' in the instance path becomes '#', so the link is a single name component; for
    // example instance "A\B\0" gives "A#B#0#{...}".
    std::u16string link = physicalDevice->DeviceObjectExtension->Physical.instanceId;
    std::replace(link.begin(), link.end(), u'\\', u'#');
    return link + u"#" + GuidText(category);
}

bool ValidReference(std::u16string_view reference)
{
    // One path component: it becomes the opened file's name after a '\'.
    return std::find(reference.begin(), reference.end(), u'\\') == reference.end();
}

}  // namespace

// Heap object that is never deleted, so it stays usable while the process exits.
DeviceInterfaces& DeviceInterfaces::Instance()
{
    static DeviceInterfaces* const instance = new DeviceInterfaces();
    return *instance;
}

std::u16string DeviceInterfaces::FullName(const Interface& entry)
{
    std::u16string name = std::u16string(kLinkPrefix) + entry.link;
    if (!entry.reference.empty()) {
        name += u"\\" + entry.reference;
    }
    return name;
}

size_t DeviceInterfaces::EnabledOnLink(const Interface& entry) const
{
    // Entries with the same link but different references share one namespace link, so this count
    // decides when that link is created on the first enable and removed on the last disable.
    return static_cast<size_t>(std::count_if(interfaces_.begin(), interfaces_.end(), [&](const Interface& other) {
        return other.enabled && EqualsIgnoreCase(other.link, entry.link);
    }));
}

NTSTATUS DeviceInterfaces::Register(PDEVICE_OBJECT physicalDevice, const GUID& category,
                                    std::u16string_view reference, std::u16string* name)
{
    // Checked before the lock is taken, so a bad reference changes nothing.
    if (!ValidReference(reference)) {
        return STATUS_INVALID_PARAMETER;
    }
    const std::u16string link = LinkFor(physicalDevice, category);
    std::lock_guard lock(mutex_);
    // Registering the same link and reference again, compared ignoring case, returns the existing
    // name and leaves its enabled state as it is.
    const auto existing = std::find_if(interfaces_.begin(), interfaces_.end(), [&](const Interface& entry) {
        return EqualsIgnoreCase(entry.link, link) && EqualsIgnoreCase(entry.reference, reference);
    });
    if (existing != interfaces_.end()) {
        *name = FullName(*existing);
        return STATUS_SUCCESS;
    }
    // New entries start disabled; no namespace link exists until SetState enables them.
    interfaces_.push_back(Interface{physicalDevice, category, link, std::u16string(reference), false});
    *name = FullName(interfaces_.back());
    return STATUS_SUCCESS;
}

NTSTATUS DeviceInterfaces::SetState(std::u16string_view name, bool enable)
{
    std::lock_guard lock(mutex_);
    const auto entry = std::find_if(interfaces_.begin(), interfaces_.end(), [&](const Interface& candidate) {
        // Both names are passed through ObjectNamespace::Canonical and compared ignoring case, so
        // the caller's spelling only has to match after that normalisation.
        return EqualsIgnoreCase(ObjectNamespace::Canonical(FullName(candidate)), ObjectNamespace::Canonical(name));
    });
    if (entry == interfaces_.end()) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    // Repeating the current state changes nothing: a second enable reports
    // STATUS_OBJECT_NAME_EXISTS and a second disable STATUS_OBJECT_NAME_NOT_FOUND.
    if (entry->enabled == enable) {
        return enable ? STATUS_OBJECT_NAME_EXISTS : STATUS_OBJECT_NAME_NOT_FOUND;
    }
    // The namespace link omits the reference and leads to the physical device's name; the
    // reference stays behind the link in the opened path.
    const std::u16string linkName = std::u16string(kLinkPrefix) + entry->link;
    // The flag is still false here, so the count excludes this entry; if inserting the link fails,
    // the entry stays disabled.
    if (enable && EnabledOnLink(*entry) == 0) {
        const NTSTATUS status =
            ObjectNamespace::Instance().InsertLink(linkName, entry->physicalDevice->DeviceObjectExtension->Name);
        if (!NT_SUCCESS(status)) {
            return status;
        }
    }
    entry->enabled = enable;
    // The flag is cleared first, so the link goes only when no other reference on it is still
    // enabled.
    if (!enable && EnabledOnLink(*entry) == 0) {
        ObjectNamespace::Instance().RemoveLink(linkName);
    }
    return STATUS_SUCCESS;
}

std::vector<std::u16string> DeviceInterfaces::EnabledPaths(const GUID& category)
{
    std::lock_guard lock(mutex_);
    std::vector<std::u16string> paths;
    for (const Interface& entry : interfaces_) {
        if (entry.enabled && IsEqualGUID(entry.category, category)) {
            paths.push_back(std::u16string(kUserPrefix) + FullName(entry).substr(kLinkPrefix.size()));
        }
    }
    return paths;
}

void DeviceInterfaces::Forget(PDEVICE_OBJECT physicalDevice)
{
    std::lock_guard lock(mutex_);
    // Entries are disabled one at a time before any are erased, so EnabledOnLink still sees the
    // others and each link is removed when its last enabled entry goes.
    for (Interface& entry : interfaces_) {
        if (entry.physicalDevice == physicalDevice && entry.enabled) {
            entry.enabled = false;
            if (EnabledOnLink(entry) == 0) {
                ObjectNamespace::Instance().RemoveLink(std::u16string(kLinkPrefix) + entry.link);
            }
        }
    }
    // Then every entry of the device is dropped, whether or not it was enabled.
    interfaces_.erase(std::remove_if(interfaces_.begin(), interfaces_.end(),
                                     [&](const Interface& entry) { return entry.physicalDevice == physicalDevice; }),
                      interfaces_.end());
}

}  // namespace kernel::detail

using kernel::detail::DeviceInterfaces;

NTSTATUS IoRegisterDeviceInterface(PDEVICE_OBJECT physicalDeviceObject, const GUID* interfaceClassGuid,
                                   PUNICODE_STRING referenceString, PUNICODE_STRING symbolicLinkName)
{
    // referenceString may be null and then counts as empty; the other pointers are required.
    if (!physicalDeviceObject || !interfaceClassGuid || !symbolicLinkName) {
        return STATUS_INVALID_PARAMETER;
    }
    // Only physical device objects carry the instance id that LinkFor reads.
    if (!physicalDeviceObject->DeviceObjectExtension->IsPhysical) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    const std::u16string_view reference = referenceString ? kernel::View(*referenceString) : std::u16string_view();
    std::u16string name;
    const NTSTATUS status =
        DeviceInterfaces::Instance().Register(physicalDeviceObject, *interfaceClassGuid, reference, &name);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // The size includes the terminating null and must fit the USHORT length fields; for example
    // 100 characters give 202 bytes, so Length is 200 and MaximumLength is 202.
    const size_t bytes = (name.size() + 1) * sizeof(WCHAR);
    if (bytes > 0xFFFF) {
        return STATUS_INVALID_PARAMETER;
    }
    // The returned string points at this pool allocation; nothing in this function frees it.
    auto* buffer = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, kernel::detail::kInterfaceNameTag));
    if (!buffer) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    symbolicLinkName->Buffer = buffer;
    symbolicLinkName->Length = static_cast<USHORT>(name.size() * sizeof(WCHAR));
    symbolicLinkName->MaximumLength = static_cast<USHORT>(bytes);
    return STATUS_SUCCESS;
}

NTSTATUS IoSetDeviceInterfaceState(PUNICODE_STRING symbolicLinkName, BOOLEAN enable)
{
    if (!symbolicLinkName) {
        return STATUS_INVALID_PARAMETER;
    }
    // Any nonzero BOOLEAN counts as enable.
    return DeviceInterfaces::Instance().SetState(kernel::View(*symbolicLinkName), enable != FALSE);
}

namespace kernel {

std::vector<std::u16string> DeviceInterfacePaths(const GUID& category)
{
    // Returns a copy made under the registry's lock, so later changes do not affect it.
    return detail::DeviceInterfaces::Instance().EnabledPaths(category);
}

}  // namespace kernel
