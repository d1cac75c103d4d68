/*
 * Holds the per-device state of an adapter device, namely its registered subdevices, the physical
 * connections between them, the adapter's power-management object, a started flag and the device
 * power state, together with a process-wide map from device object to context that the dispatch
 * code uses to find it. Registering a subdevice keeps a reference to it and enables device
 * interfaces named by the subdevice's name. Every accessor takes the per-context mutex, and
 * Subdevices and Connections hand back copies. ReleaseRegistrations swaps everything out under the
 * lock and releases it outside, because releasing can call back into the context.
 */
#include "platform/portcls/src/DeviceContext.h"

#include "platform/kernel/host/Strings.h"
#include "platform/portcls/src/Subdevice.h"

#include <algorithm>
#include <map>

namespace portcls::detail {

namespace {

std::mutex& ContextsMutex()
{
    // The mutex and the map are heap-allocated and never deleted, so neither is destroyed during
    // static teardown.
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}

std::map<PVOID, DeviceContext*>& Contexts()
{
    static auto* const contexts = new std::map<PVOID, DeviceContext*>();
    return *contexts;
}

// COM identity: two pointers name the same object when their IUnknowns match.
PUNKNOWN IdentityOf(PUNKNOWN unknown)
{
    PVOID identity = nullptr;
    // A null pointer or a failed QueryInterface yields null.
    if (!unknown || !NT_SUCCESS(unknown->QueryInterface(IID_IUnknown, &identity))) {
        return nullptr;
    }
    // The reference from QueryInterface is dropped at once; the pointer is only compared, and
    // stays valid while the caller holds its own reference.
    static_cast<PUNKNOWN>(identity)->Release();
    return static_cast<PUNKNOWN>(identity);
}

}  // namespace

DeviceContext::DeviceContext(PDEVICE_OBJECT device, PDEVICE_OBJECT physicalDevice, PDEVICE_OBJECT lowerDevice,
                             PCPFNSTARTDEVICE startDevice, ULONG maxObjects)
    : device_(device), physicalDevice_(physicalDevice), lowerDevice_(lowerDevice), startDevice_(startDevice),
      maxObjects_(maxObjects)
{
}

DeviceContext* DeviceContext::Find(PVOID device)
{
    std::lock_guard lock(ContextsMutex());
    const auto it = Contexts().find(device);
    return it == Contexts().end() ? nullptr : it->second;
}

// A second context for the same device replaces the first in the map.
void DeviceContext::Add(DeviceContext* context)
{
    std::lock_guard lock(ContextsMutex());
    Contexts()[context->Device()] = context;
}

void DeviceContext::Remove(DeviceContext* context)
{
    std::lock_guard lock(ContextsMutex());
    Contexts().erase(context->Device());
}

// The entry is inserted under the lock, and interfaces are enabled outside it because that calls
// into the unknown and the I/O manager. When enabling fails, the entry and the reference
// InsertSubdevice took are dropped again.
NTSTATUS DeviceContext::AddSubdevice(std::u16string_view name, PUNKNOWN unknown)
{
    {
        std::lock_guard lock(mutex_);
        const NTSTATUS status = InsertSubdevice(name, unknown);
        if (!NT_SUCCESS(status)) {
            return status;
        }
    }
    const NTSTATUS status = EnableInterfaces(name, unknown);
    if (!NT_SUCCESS(status)) {
        std::lock_guard lock(mutex_);
        subdevices_.erase(std::find_if(subdevices_.begin(), subdevices_.end(),
                                       [&](const SubdeviceInfo& s) { return s.unknown == unknown; }));
        unknown->Release();
    }
    return status;
}

// An unknown without ISubdevice succeeds with no interfaces. A topology port is enabled under the
// audio and topology categories (2); any other kind under audio, render and capture (3). The loop
// stops at the first failing category and returns its status. Link names are kept for
// DisableInterfaces, and the buffer the I/O manager returns is freed either way.
NTSTATUS DeviceContext::EnableInterfaces(std::u16string_view name, PUNKNOWN unknown)
{
    PVOID object = nullptr;
    if (!NT_SUCCESS(unknown->QueryInterface(IID_ISubdevice, &object))) {
        return STATUS_SUCCESS; // not a port: nothing a client could open
    }
    const PortKind kind = static_cast<ISubdevice*>(object)->Kind();
    static_cast<ISubdevice*>(object)->Release();
    std::vector<const GUID*> categories{&KSCATEGORY_AUDIO};
    if (kind == PortKind::Topology) {
        categories.push_back(&KSCATEGORY_TOPOLOGY);
    } else {
        categories.push_back(&KSCATEGORY_RENDER);
        categories.push_back(&KSCATEGORY_CAPTURE);
    }
    kernel::OwnedUnicodeString reference{std::u16string(name)};
    for (const GUID* category : categories) {
        UNICODE_STRING link{};
        NTSTATUS status = IoRegisterDeviceInterface(physicalDevice_, category, reference.Get(), &link);
        if (NT_SUCCESS(status)) {
            status = IoSetDeviceInterfaceState(&link, TRUE);
            if (NT_SUCCESS(status)) {
                std::lock_guard lock(mutex_);
                interfaces_.emplace_back(kernel::View(link));
            }
            RtlFreeUnicodeString(&link);
        }
        if (!NT_SUCCESS(status)) {
            return status;
        }
    }
    return STATUS_SUCCESS;
}

void DeviceContext::DisableInterfaces()
{
    std::vector<std::u16string> interfaces;
    {
        std::lock_guard lock(mutex_);
        // The list is swapped out, so interfaces are disabled without the lock and a second call
        // finds nothing to do. Failures are ignored.
        interfaces.swap(interfaces_);
    }
    for (const std::u16string& name : interfaces) {
        kernel::OwnedUnicodeString link{name};
        IoSetDeviceInterfaceState(link.Get(), FALSE);
    }
}

void DeviceContext::NotifyPorts(POWER_STATE state)
{
    // Iterates a copy, so registrations changing during the callbacks do not disturb the loop.
    // Only ports whose miniport implements IPowerNotify hear of the change, and every reference
    // taken here is released.
    for (const SubdeviceInfo& subdevice : Subdevices()) {
        PVOID object = nullptr;
        if (!NT_SUCCESS(subdevice.unknown->QueryInterface(IID_ISubdevice, &object))) {
            continue;
        }
        auto* port = static_cast<ISubdevice*>(object);
        const PCFILTER_DESCRIPTOR* description = nullptr;
        if (PMINIPORT miniport = port->ReferenceMiniport(&description)) {
            PVOID notify = nullptr;
            if (NT_SUCCESS(miniport->QueryInterface(IID_IPowerNotify, &notify))) {
                static_cast<PPOWERNOTIFY>(notify)->PowerChangeNotify(state);
                static_cast<PPOWERNOTIFY>(notify)->Release();
            }
            miniport->Release();
        }
        port->Release();
    }
}

// With mutex_ held.
NTSTATUS DeviceContext::InsertSubdevice(std::u16string_view name, PUNKNOWN unknown)
{
    // Names compare ignoring case: "Wave" after "wave" is a collision. The name check comes before
    // the capacity check, so with maxObjects 0 every new name fails with
    // STATUS_INSUFFICIENT_RESOURCES.
    const bool taken = std::any_of(subdevices_.begin(), subdevices_.end(),
                                   [&](const SubdeviceInfo& s) { return kernel::EqualsIgnoreCase(s.name, name); });
    if (taken) {
        return STATUS_OBJECT_NAME_COLLISION;
    }
    if (subdevices_.size() >= maxObjects_) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The list holds its own reference, released by ReleaseRegistrations or by AddSubdevice when
    // enabling fails.
    unknown->AddRef();
    subdevices_.push_back(SubdeviceInfo{std::u16string(name), unknown});
    return STATUS_SUCCESS;
}

// Expects mutex_ held. Comparing COM identities lets any interface pointer of a registered object
// match; the first match wins, and a null or unanswerable unknown never matches.
bool DeviceContext::SubdeviceNameOf(PUNKNOWN unknown, std::u16string* name)
{
    const PUNKNOWN identity = IdentityOf(unknown);
    for (const SubdeviceInfo& subdevice : subdevices_) {
        if (identity && IdentityOf(subdevice.unknown) == identity) {
            *name = subdevice.name;
            return true;
        }
    }
    return false;
}

// Both ends must be registered subdevices. The connection is stored by name and pin, and the same
// connection may be added twice.
NTSTATUS DeviceContext::AddConnection(PUNKNOWN from, ULONG fromPin, PUNKNOWN to, ULONG toPin)
{
    std::lock_guard lock(mutex_);
    PhysicalConnectionInfo connection{{}, fromPin, {}, toPin};
    if (!SubdeviceNameOf(from, &connection.fromSubdevice) || !SubdeviceNameOf(to, &connection.toSubdevice)) {
        return STATUS_INVALID_PARAMETER;
    }
    connections_.push_back(std::move(connection));
    return STATUS_SUCCESS;
}

// Stores the pointer without an AddRef, so the caller's reference passes to the context; the
// previous object is released outside the lock.
void DeviceContext::SetPowerManagement(PADAPTERPOWERMANAGEMENT powerManagement)
{
    PADAPTERPOWERMANAGEMENT previous = nullptr;
    {
        std::lock_guard lock(mutex_);
        previous = powerManagement_;
        powerManagement_ = powerManagement;
    }
    if (previous) {
        previous->Release();
    }
}

// The AddRef happens under the lock, so the pointer survives a concurrent replacement; the caller
// must Release it.
PADAPTERPOWERMANAGEMENT DeviceContext::ReferencePowerManagement()
{
    std::lock_guard lock(mutex_);
    if (powerManagement_) {
        powerManagement_->AddRef();
    }
    return powerManagement_;
}

void DeviceContext::ReleaseRegistrations()
{
    // Interfaces go first, before the subdevices they name are released.
    DisableInterfaces();
    std::vector<SubdeviceInfo> subdevices;
    PADAPTERPOWERMANAGEMENT powerManagement = nullptr;
    {
        std::lock_guard lock(mutex_);
        subdevices.swap(subdevices_);
        connections_.clear();
        powerManagement = powerManagement_;
        powerManagement_ = nullptr;
    }
    // Releasing may destroy ports, miniports and the adapter, which call back in.
    for (const SubdeviceInfo& subdevice : subdevices) {
        // A port and its miniport reference each other; the port lets go first.
        PVOID child = nullptr;
        if (NT_SUCCESS(subdevice.unknown->QueryInterface(IID_ISubdevice, &child))) {
            // ReleaseChildren runs before the list's reference is dropped, breaking the cycle
            // between port and miniport.
            static_cast<ISubdevice*>(child)->ReleaseChildren();
            static_cast<ISubdevice*>(child)->Release();
        }
        subdevice.unknown->Release();
    }
    if (powerManagement) {
        powerManagement->Release();
    }
}

void DeviceContext::SetStarted(bool started)
{
    std::lock_guard lock(mutex_);
    started_ = started;
}

bool DeviceContext::Started()
{
    std::lock_guard lock(mutex_);
    return started_;
}

DEVICE_POWER_STATE DeviceContext::PowerState()
{
    std::lock_guard lock(mutex_);
    return powerState_;
}

void DeviceContext::SetPowerState(DEVICE_POWER_STATE state)
{
    std::lock_guard lock(mutex_);
    powerState_ = state;
}

std::vector<SubdeviceInfo> DeviceContext::Subdevices()
{
    std::lock_guard lock(mutex_);
    // The copy carries no extra references, so its unknowns stay valid only while they are
    // registered.
    return subdevices_;
}

std::vector<PhysicalConnectionInfo> DeviceContext::Connections()
{
    std::lock_guard lock(mutex_);
    return connections_;
}

PADAPTERPOWERMANAGEMENT DeviceContext::PowerManagement()
{
    // Unlike ReferencePowerManagement, no reference is added for the caller.
    std::lock_guard lock(mutex_);
    return powerManagement_;
}

}  // namespace portcls::detail
