// CKsFilter: an open filter of a registered subdevice (a port). It answers
// property requests (the description sets from the miniport's filter descriptor,
// the rest through the automation tables), holds control-change event requests
// of a topology filter, and opens pins on a wave-cyclic one.
#pragma once

#include "platform/portcls/src/KsEventSink.h"
#include "platform/portcls/src/KsObject.h"
#include "platform/portcls/src/PinInstances.h"
#include "platform/portcls/src/Subdevice.h"

#include <memory>

namespace portcls::detail {

class CKsFilter final : public IKsObject, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();

    // *filter referenced on success; the filter references subdevice.
    static NTSTATUS Create(ISubdevice* subdevice, CKsFilter** filter);

    STDMETHODIMP_(NTSTATUS) DeviceControl(PIRP irp) override;
    STDMETHODIMP_(void) Close() override;
    STDMETHODIMP_(NTSTATUS) CreateChild(const UNICODE_STRING& name, IKsObject** child) override;

    ISubdevice& Subdevice() { return *subdevice_; }
    // Pins open on this filter.
    CPinInstances& Pins() { return pins_; }

    ~CKsFilter() override;

private:
    CKsFilter(ISubdevice* subdevice);

    NTSTATUS Property(const KsRequest& request, ULONG* valueSize);
    NTSTATUS EnableEvent(PIRP irp, const KsRequest& request);

    ISubdevice* const subdevice_;
    CPinInstances pins_;
    // Shared with the port's event callback, which may outlive the filter briefly.
    const std::shared_ptr<CKsEventSink> events_ = std::make_shared<CKsEventSink>();
    ULONG subscription_ = 0;
};

}  // namespace portcls::detail
