// A port's bond with its miniport: the referenced miniport and its filter
// description, shared by every kind of port (Init binds, device stop unbinds),
// with the requests that only need the description.
#pragma once

#include "platform/portcls/PortCls.h"
#include "platform/portcls/host/PortClsKs.h"

#include <mutex>

namespace portcls::detail {

class CMiniportBinding {
public:
    CMiniportBinding() = default;
    ~CMiniportBinding() { Unbind(); }
    CMiniportBinding(const CMiniportBinding&) = delete;
    CMiniportBinding& operator=(const CMiniportBinding&) = delete;

    // The miniport's Init (with port, so that it can use the port at once), then
    // its description; the miniport stays bound, referenced, on success.
    template <class Miniport, class PortInterface>
    NTSTATUS Bind(PUNKNOWN unknownMiniport, REFIID miniportId, PUNKNOWN unknownAdapter,
                  PRESOURCELIST resourceList, PortInterface* port)
    {
        PVOID object = nullptr;
        if (!NT_SUCCESS(unknownMiniport->QueryInterface(miniportId, &object))) {
            return STATUS_INVALID_PARAMETER;
        }
        auto* miniport = static_cast<Miniport*>(object);
        NTSTATUS status = miniport->Init(unknownAdapter, resourceList, port);
        PPCFILTER_DESCRIPTOR description = nullptr;
        if (NT_SUCCESS(status)) {
            status = miniport->GetDescription(&description);
            if (NT_SUCCESS(status) && !description) {
                status = STATUS_INVALID_PARAMETER;
            }
        }
        if (!NT_SUCCESS(status)) {
            miniport->Release();
            return status;
        }
        Keep(miniport, description);
        return STATUS_SUCCESS;
    }

    // Referenced for the caller, or null when unbound.
    PMINIPORT Reference(const PCFILTER_DESCRIPTOR** description);
    void Unbind();

    NTSTATUS PropertyRequest(const void* request, ULONG requestSize, void* value, ULONG* valueSize);
    bool Describe(FilterTopology* topology);

private:
    // Takes over the reference.
    void Keep(PMINIPORT miniport, const PCFILTER_DESCRIPTOR* description);

    std::mutex mutex_;
    PMINIPORT miniport_ = nullptr;
    const PCFILTER_DESCRIPTOR* description_ = nullptr;
};

}  // namespace portcls::detail
