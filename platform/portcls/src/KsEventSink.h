// The control-change events of one filter handle: event requests wait here until
// the filter raises an event; events that come while none waits are kept (one
// per event and node) for the next request.
#pragma once

#include "platform/portcls/host/PortClsKs.h"
#include "platform/portcls/src/IrpQueue.h"

#include <vector>

namespace portcls::detail {

// What an event request receives: the event's set and id, the node and the pin it
// concerns (KSFILTER_NODE for none).
struct KsEventRecord {
    KSEVENT event;
    ULONG nodeId;
    ULONG pinId;
};
static_assert(sizeof(KsEventRecord) == 32);

class CKsEventSink {
public:
    CKsEventSink() = default;
    CKsEventSink(const CKsEventSink&) = delete;
    CKsEventSink& operator=(const CKsEventSink&) = delete;

    // An enable request whose output holds a KsEventRecord: completed at once with a
    // kept event, or held until one comes.
    NTSTATUS Wait(PIRP irp, void* output);
    // From the port, on any thread, possibly at DISPATCH_LEVEL.
    void Raise(const PortEvent& event);
    // The handle closes: waiting requests are cancelled, later events dropped.
    void Close();

private:
    struct Waiting {
        PIRP irp;
        void* output;
        ULONG_PTR CancelledInformation() const { return 0; }
    };

    void DeliverKept();
    static NTSTATUS Deliver(PIRP irp, void* output, const KsEventRecord& record);

    CIrpQueue<Waiting> waiting_;
    // Guarded by the queue's lock.
    std::vector<KsEventRecord> kept_;
    bool closed_ = false;
};

}  // namespace portcls::detail
