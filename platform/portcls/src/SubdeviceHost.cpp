// The host's kernel-streaming access to registered subdevices.
#include "platform/portcls/host/PortClsKs.h"

#include "platform/portcls/host/PortClsInspect.h"
#include "platform/portcls/src/Subdevice.h"

namespace portcls {

namespace {

// The named subdevice's ISubdevice, referenced for the caller, or null.
detail::ISubdevice* FindSubdevice(PDEVICE_OBJECT deviceObject, std::u16string_view name)
{
    // Stops at the first subdevice with the name. If its QueryInterface fails, the result is null
    // rather than a later entry with the same name.
    for (const SubdeviceInfo& info : RegisteredSubdevices(deviceObject)) {
        if (info.name != name) {
            continue;
        }
        PVOID object = nullptr;
        // A successful QueryInterface leaves a reference the caller owns; each function below
        // releases it on every path.
        if (NT_SUCCESS(info.unknown->QueryInterface(detail::IID_ISubdevice, &object))) {
            return static_cast<detail::ISubdevice*>(object);
        }
        return nullptr;
    }
    return nullptr;
}

}  // namespace

// Passes the request through unchanged. An unknown name gives STATUS_OBJECT_NAME_NOT_FOUND;
// otherwise the subdevice's own status is returned.
NTSTATUS SendPropertyRequest(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, const void* request,
                             ULONG requestSize, void* value, ULONG* valueSize)
{
    detail::ISubdevice* target = FindSubdevice(deviceObject, subdevice);
    if (!target) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    const NTSTATUS status = target->PropertyRequest(request, requestSize, value, valueSize);
    target->Release();
    return status;
}

// Returns false both for an unknown subdevice and for a null topology, and releases any reference
// found on either path.
bool DescribeSubdevice(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, FilterTopology* topology)
{
    detail::ISubdevice* target = FindSubdevice(deviceObject, subdevice);
    if (!target || !topology) {
        if (target) {
            target->Release();
        }
        return false;
    }
    const bool described = target->Describe(topology);
    target->Release();
    return described;
}

// Returns 0, the value that means no events, also when the name is unknown or the callback tests
// false; the callback is moved into the subdevice.
ULONG SubscribeEvents(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, PortEventCallback callback)
{
    detail::ISubdevice* target = FindSubdevice(deviceObject, subdevice);
    if (!target || !callback) {
        if (target) {
            target->Release();
        }
        return 0;
    }
    const ULONG subscription = target->Subscribe(std::move(callback));
    target->Release();
    return subscription;
}

// An unknown name is silently ignored.
void UnsubscribeEvents(PDEVICE_OBJECT deviceObject, std::u16string_view subdevice, ULONG subscription)
{
    if (detail::ISubdevice* target = FindSubdevice(deviceObject, subdevice)) {
        target->Unsubscribe(subscription);
        target->Release();
    }
}

}  // namespace portcls
