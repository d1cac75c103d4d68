// CKsPin: a pin opened on a wave-cyclic filter, over one stream of the miniport.
// It steps the stream through the states a client asks for, reports the
// position, and queues the client's write (render) or read (capture) requests
// for the stream engine, which serves them at each notification of the stream's
// service group and whenever a request comes.
#pragma once

#include "platform/portcls/src/IrpQueue.h"
#include "platform/portcls/src/KsObject.h"
#include "platform/portcls/src/StreamEngine.h"

#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace portcls::detail {

class CKsFilter;

// How often the stream's service group is notified.
inline constexpr ULONG kPinNotificationMs = 10;

class CKsPin final : public IKsObject, public IServiceSink, public IStreamTransfers, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();

    // name: the pin-create name (KSSTRING_Pin, a KSPIN_CONNECT, the data format).
    // *pin referenced on success; on failure nothing is left behind.
    static NTSTATUS Create(CKsFilter* filter, const UNICODE_STRING& name, CKsPin** pin);

    STDMETHODIMP_(NTSTATUS) DeviceControl(PIRP irp) override;
    STDMETHODIMP_(void) Close() override;
    STDMETHODIMP_(NTSTATUS) CreateChild(const UNICODE_STRING& name, IKsObject** child) override;
    STDMETHODIMP_(void) RequestService() override;

    // IStreamTransfers, with the queue's lock held.
    StreamTransfer* Head() override;
    void Finish(StreamTransfer* transfer) override;

    ~CKsPin() override;

private:
    struct Pending {
        PIRP irp;
        StreamTransfer transfer;
        bool finished;
        ULONG_PTR CancelledInformation() const { return transfer.done; }
    };

    CKsPin(CKsFilter* filter, ULONG pinId, bool capture, std::vector<UCHAR> format);

    NTSTATUS Open(PMINIPORT miniport, const PCPIN_DESCRIPTOR& descriptor);
    NTSTATUS OpenStream(PMINIPORT miniport);
    void ReleaseStream();

    NTSTATUS Property(const KsRequest& request, ULONG* valueSize);
    NTSTATUS StateProperty(ULONG verb, void* value, ULONG* valueSize);
    NTSTATUS PositionProperty(ULONG verb, void* value, ULONG* valueSize);
    NTSTATUS Transfer(PIRP irp, const KsRequest& request);

    // Steps the stream one state at a time towards target.
    NTSTATUS SetState(KSSTATE target);
    NTSTATUS StepTo(KSSTATE next);

    // Runs the engine with the queue's lock held, then completes what it finished.
    template <class Action>
    void RunEngine(Action&& action);

    PKSDATAFORMAT Format() { return reinterpret_cast<PKSDATAFORMAT>(format_.data()); }

    CKsFilter* const filter_;
    const ULONG pinId_;
    const bool capture_;
    ULONG blockAlign_ = 0;
    // The data format, 8-byte aligned for the miniport.
    std::vector<UCHAR> format_;
    bool countedOnFilter_ = false;
    bool countedOnPort_ = false;

    PMINIPORTWAVECYCLICSTREAM stream_ = nullptr;
    PDMACHANNEL channel_ = nullptr;
    PSERVICEGROUP group_ = nullptr;
    bool inGroup_ = false;
    std::unique_ptr<CStreamEngine> engine_;

    std::mutex stateMutex_; // orders state changes (passive level)
    KSSTATE state_ = KSSTATE_STOP;

    CIrpQueue<Pending> transfers_;
    // Guarded by the queue's lock.
    std::list<Pending>* lockedEntries_ = nullptr;
    bool running_ = false;
};

}  // namespace portcls::detail
