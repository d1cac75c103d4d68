/*
 * An open filter handle. Create allocates it, subscribes its event sink to the subdevice's port
 * events, and returns it with the reference that FsContext keeps. DeviceControl answers property
 * requests and enable-event requests. Filter-description properties come from the miniport's
 * descriptor and pins_; other properties go to the subdevice. Enable-event requests wait in the
 * shared event sink. Close unsubscribes and closes the sink, while the subdevice reference taken
 * at construction is released only in the destructor. CreateChild opens pins, and each pin
 * references this filter.
 */
#include "platform/portcls/src/KsFilter.h"

#include "platform/portcls/src/FilterProperties.h"
#include "platform/portcls/src/KsPin.h"

#include <cstring>

namespace portcls::detail {

namespace {

constexpr ULONG kFilterTag = 'PcFl';

}  // namespace

CKsFilter::CKsFilter(ISubdevice* subdevice) : CUnknown(nullptr), subdevice_(subdevice)
{
    // Held for the filter's whole life and released in the destructor.
    subdevice_->AddRef();
}

CKsFilter::~CKsFilter() { subdevice_->Release(); }

NTSTATUS CKsFilter::Create(ISubdevice* subdevice, CKsFilter** filter)
{
    // The pool allocation can return null, which is reported as a lack of resources.
    auto* created = new (NonPagedPool, kFilterTag) CKsFilter(subdevice);
    if (!created) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The reference handed back through *filter.
    created->AddRef();
    // Events count from the moment the handle opens.
    const std::shared_ptr<CKsEventSink> events = created->events_;
    // A subscription_ of 0 counts as none: EnableEvent then answers STATUS_NOT_FOUND, and Close
    // skips Unsubscribe.
    created->subscription_ = subdevice->Subscribe([events](const PortEvent& event) { events->Raise(event); });
    *filter = created;
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CKsFilter::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    // Only IKsObject is answered here; every other interface goes to CUnknown.
    if (IsEqualGUID(interfaceId, IID_IKsObject)) {
        *object = static_cast<IKsObject*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
}

NTSTATUS CKsFilter::Property(const KsRequest& request, ULONG* valueSize)
{
    *valueSize = request.outputLength;
    KSPROPERTY property;
    // A zero-length output with a null pointer passes, so a caller can ask for the size first.
    if (!request.input || request.inputLength < sizeof(property) || (request.outputLength && !request.output)) {
        *valueSize = 0;
        return STATUS_INVALID_PARAMETER;
    }
    std::memcpy(&property, request.input, sizeof(property));
    // Properties outside the description sets go to the subdevice's automation tables.
    if (!IsFilterDescriptionProperty(property)) {
        return subdevice_->PropertyRequest(request.input, request.inputLength, request.output, valueSize);
    }
    const PCFILTER_DESCRIPTOR* description = nullptr;
    // A null miniport means no miniport is bound yet. The reference taken here must outlive the
    // answer built from state, so it is released only after AnswerFilterDescriptionProperty
    // returns.
    PMINIPORT miniport = subdevice_->ReferenceMiniport(&description);
    if (!miniport) {
        *valueSize = 0;
        return STATUS_DEVICE_NOT_READY;
    }
    const FilterState state{*description, miniport, pins_};
    const NTSTATUS status =
        AnswerFilterDescriptionProperty(state, request.input, request.inputLength, request.output, valueSize);
    miniport->Release();
    return status;
}

NTSTATUS CKsFilter::EnableEvent(PIRP irp, const KsRequest& request)
{
    KSEVENT event;
    if (!request.input || request.inputLength < sizeof(event)) {
        return CompleteKsRequest(irp, STATUS_INVALID_PARAMETER, 0);
    }
    std::memcpy(&event, request.input, sizeof(event));
    // Only the audio control-change event is offered, and only while the filter is subscribed.
    const bool offered = subscription_ != 0 && IsEqualGUID(event.Set, KSEVENTSETID_AudioControlChange) &&
                         event.Id == KSEVENT_CONTROL_CHANGE;
    if (!offered) {
        return CompleteKsRequest(irp, STATUS_NOT_FOUND, 0);
    }
    // The output has to fit a whole 32-byte KsEventRecord.
    if (!request.output || request.outputLength < sizeof(KsEventRecord)) {
        return CompleteKsRequest(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    // Wait either completes the request with a kept event or holds it, so it is not completed
    // here.
    return events_->Wait(irp, request.output);
}

STDMETHODIMP_(NTSTATUS) CKsFilter::DeviceControl(PIRP irp)
{
    const KsRequest request = KsRequestOf(irp);
    switch (request.code) {
    case IOCTL_KS_PROPERTY: {
        ULONG valueSize = 0;
        const NTSTATUS status = Property(request, &valueSize);
        // CompletePropertyRequest reports valueSize only on success or STATUS_BUFFER_OVERFLOW.
        return CompletePropertyRequest(irp, status, valueSize);
    }
    case IOCTL_KS_ENABLE_EVENT:
        return EnableEvent(irp, request);
    default:
        return CompleteKsRequest(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

STDMETHODIMP_(void) CKsFilter::Close()
{
    if (subscription_) {
        subdevice_->Unsubscribe(subscription_);
        // Clearing subscription_ keeps a second Close from unsubscribing again and makes later
        // enable requests answer STATUS_NOT_FOUND.
        subscription_ = 0;
    }
    // Cancels the held event requests and drops any events raised later.
    events_->Close();
}

STDMETHODIMP_(NTSTATUS) CKsFilter::CreateChild(const UNICODE_STRING& name, IKsObject** child)
{
    CKsPin* pin = nullptr;
    // On success the pin holds a reference to this filter, and *child gets the pin's own
    // reference.
    const NTSTATUS status = CKsPin::Create(this, name, &pin);
    if (NT_SUCCESS(status)) {
        *child = pin;
    }
    return status;
}

}  // namespace portcls::detail
