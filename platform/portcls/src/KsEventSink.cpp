/*
 * Hands filter events to waiting enable requests. Raise turns a port event into a KsEventRecord
 * and, under the queue's lock, either takes the oldest waiting request or keeps the record when
 * none waits, unless an equal record is already kept. Wait queues a request and then pairs the
 * oldest request with the oldest kept record. Requests are completed only after the lock is let
 * go. Close sets closed_ and empties kept_ under that same lock before cancelling what waits, so a
 * later Raise drops its event.
 */
#include "platform/portcls/src/KsEventSink.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace portcls::detail {

namespace {

bool SameEvent(const KsEventRecord& a, const KsEventRecord& b)
{
    // Flags are not compared; records are equal when set, id, node and pin all agree.
    return IsEqualGUID(a.event.Set, b.event.Set) && a.event.Id == b.event.Id && a.nodeId == b.nodeId &&
           a.pinId == b.pinId;
}

KsEventRecord RecordOf(const PortEvent& event)
{
    KsEventRecord record{};
    record.event.Set = event.set;
    record.event.Id = event.id;
    record.event.Flags = 0;
    // An event not tied to a node reports KSFILTER_NODE whatever event.nodeId holds, and the pin
    // field works the same way.
    record.nodeId = event.nodeEvent ? event.nodeId : KSFILTER_NODE;
    record.pinId = event.pinEvent ? event.pinId : KSFILTER_NODE;
    return record;
}

}  // namespace

NTSTATUS CKsEventSink::Deliver(PIRP irp, void* output, const KsEventRecord& record)
{
    // output must hold the 32-byte record; EnableEvent checks the output length before calling
    // Wait.
    std::memcpy(output, &record, sizeof(record));
    CIrpQueue<Waiting>::Complete(irp, STATUS_SUCCESS, sizeof(record));
    return STATUS_SUCCESS;
}

NTSTATUS CKsEventSink::Wait(PIRP irp, void* output)
{
    const NTSTATUS status = waiting_.Hold(Waiting{irp, output});
    // An event kept before (or while) the request joined the queue goes to the
    // oldest waiting request now.
    DeliverKept();
    return status;
}

void CKsEventSink::DeliverKept()
{
    struct Match {
        Waiting request;
        KsEventRecord record;
    };
    const std::optional<Match> match = waiting_.Locked([this](std::list<Waiting>& entries) {
        std::optional<Match> found;
        // A pair is taken only when both lists are non-empty, each from its front, so requests and
        // kept events are served in arrival order.
        if (!entries.empty() && !kept_.empty()) {
            found = Match{entries.front(), kept_.front()};
            entries.pop_front();
            kept_.erase(kept_.begin());
        }
        return found;
    });
    if (match) {
        // Completion runs outside the queue's lock.
        Deliver(match->request.irp, match->request.output, match->record);
    }
}

void CKsEventSink::Raise(const PortEvent& event)
{
    const KsEventRecord record = RecordOf(event);
    std::optional<Waiting> taken = waiting_.Locked([&](std::list<Waiting>& entries) {
        std::optional<Waiting> oldest;
        // After Close, events are neither delivered nor kept.
        if (closed_) {
            return oldest;
        }
        // A waiting request takes the event directly, and the event is not kept as well. With no
        // waiter, raising the same event twice keeps only one record.
        if (!entries.empty()) {
            oldest = entries.front();
            entries.pop_front();
        } else if (std::none_of(kept_.begin(), kept_.end(),
                                [&](const KsEventRecord& k) { return SameEvent(k, record); })) {
            kept_.push_back(record);
        }
        return oldest;
    });
    if (taken) {
        Deliver(taken->irp, taken->output, record);
    }
}

void CKsEventSink::Close()
{
    waiting_.Locked([this](std::list<Waiting>&) {
        // closed_ and kept_ change under the lock that Raise takes, so no Raise can keep a record
        // after this point.
        closed_ = true;
        kept_.clear();
        return 0;
    });
    // Cancelling happens after the lock is let go.
    waiting_.CancelAll();
}

}  // namespace portcls::detail
