/*
 * Builds a wave-cyclic miniport for the port's tests out of static tables: one filter with render,
 * bridge and capture pins, a DAC node 0 and an ADC node 1. NewWaveMiniport resets the shared
 * Behaviour and creates a CTestWave, whose NewStream consults that Behaviour and then makes one
 * StreamRecord shared by a CTestStream, a CTestDmaChannel and the test through State().streams.
 * The stream and channel read and write only that record, so the test steers positions and buffers
 * and reads back what the port did. Power changes go into the fake adapter's event order.
 */
#include "TestWave.h"

#include "FakeAdapter.h"

#include "platform/kernel/host/Clock.h"

#include <cstring>

namespace testwave {

namespace {

// FormatSize covers the whole audio range, not just its header, which is what lets
// DataRangeIntersection cast the header back to KSDATARANGE_AUDIO.
constexpr KSDATARANGE_AUDIO PcmRange(ULONG minBits, ULONG maxBits, ULONG minRate, ULONG maxRate)
{
    KSDATARANGE_AUDIO range{};
    range.DataRange.FormatSize = sizeof(KSDATARANGE_AUDIO);
    range.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    range.DataRange.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    range.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    range.MaximumChannels = 2;
    range.MinimumBitsPerSample = minBits;
    range.MaximumBitsPerSample = maxBits;
    range.MinimumSampleFrequency = minRate;
    range.MaximumSampleFrequency = maxRate;
    return range;
}

// Render offers two ranges: fixed 16-bit at 48000 Hz, and wide, 16 to 24 bits at 8000 to 48000 Hz.
KSDATARANGE_AUDIO g_renderFixed = PcmRange(16, 16, 48000, 48000);
KSDATARANGE_AUDIO g_renderWide = PcmRange(16, 24, 8000, 48000);
KSDATARANGE_AUDIO g_capture = PcmRange(16, 16, 8000, 48000);
// The bridge pin's range is analog audio with no format specifier, so it carries no PCM fields.
KSDATARANGE g_bridge = [] {
    KSDATARANGE range{};
    range.FormatSize = sizeof(KSDATARANGE);
    range.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    range.SubFormat = KSDATAFORMAT_SUBTYPE_ANALOG;
    range.Specifier = KSDATAFORMAT_SPECIFIER_NONE;
    return range;
}();

// Each list points at the DataRange header at the start of its audio range, so the same address
// also serves as the full audio range.
PKSDATARANGE g_renderRanges[] = {&g_renderFixed.DataRange, &g_renderWide.DataRange};
PKSDATARANGE g_captureRanges[] = {&g_capture.DataRange};
PKSDATARANGE g_bridgeRanges[] = {&g_bridge};

constexpr PCPIN_DESCRIPTOR Pin(ULONG global, ULONG perFilter, ULONG rangeCount, PKSDATARANGE* ranges,
                               KSPIN_DATAFLOW flow, KSPIN_COMMUNICATION communication, const GUID* category)
{
    PCPIN_DESCRIPTOR pin{};
    pin.MaxGlobalInstanceCount = global;
    pin.MaxFilterInstanceCount = perFilter;
    pin.KsPinDescriptor.DataRangesCount = rangeCount;
    pin.KsPinDescriptor.DataRanges = ranges;
    pin.KsPinDescriptor.DataFlow = flow;
    pin.KsPinDescriptor.Communication = communication;
    pin.KsPinDescriptor.Category = category;
    return pin;
}

// The order must match kRenderPin 0, kBridgePin 1 and kCapturePin 2, because the connections and
// the tests name pins by those numbers. Render allows kRenderGlobal (2) instances over all filters
// and 1 per filter; the bridge pin allows none; capture allows 1 and 1.
const PCPIN_DESCRIPTOR g_pins[] = {
    Pin(kRenderGlobal, 1, 2, g_renderRanges, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_AUDIO),
    Pin(0, 0, 1, g_bridgeRanges, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE, &KSCATEGORY_AUDIO),
    Pin(1, 1, 1, g_captureRanges, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_SINK, &KSCATEGORY_CAPTURE),
};
const PCNODE_DESCRIPTOR g_nodes[] = {{0, nullptr, &KSNODETYPE_DAC, nullptr}, {0, nullptr, &KSNODETYPE_ADC, nullptr}};
// Render pin into DAC node 0 (its pin 1), DAC out (pin 0) to the bridge pin, and ADC node 1 out
// (pin 0) to the capture pin.
const PCCONNECTION_DESCRIPTOR g_connections[] = {
    {PCFILTER_NODE, kRenderPin, 0, 1}, {0, 0, PCFILTER_NODE, kBridgePin}, {1, 0, PCFILTER_NODE, kCapturePin}};
// Version 0, no automation table and no categories; the counts come from the arrays so they stay
// in step with them.
PCFILTER_DESCRIPTOR g_filter = {0,
                                nullptr,
                                sizeof(PCPIN_DESCRIPTOR),
                                SIZEOF_ARRAY(g_pins),
                                g_pins,
                                sizeof(PCNODE_DESCRIPTOR),
                                SIZEOF_ARRAY(g_nodes),
                                g_nodes,
                                SIZEOF_ARRAY(g_connections),
                                g_connections,
                                0,
                                nullptr};

// A DMA channel with no hardware: allocation and resizing do nothing, and its size and system
// address are the record's vector. The physical address is zero. Holding the shared record keeps
// that memory alive while the channel lives, even after the stream is gone.
class CTestDmaChannel final : public IDmaChannel, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestDmaChannel(std::shared_ptr<StreamRecord> record) : CUnknown(nullptr), record_(std::move(record)) {}
    STDMETHODIMP_(NTSTATUS) AllocateBuffer(ULONG, PPHYSICAL_ADDRESS) override { return STATUS_SUCCESS; }
    STDMETHODIMP_(void) FreeBuffer() override {}
    STDMETHODIMP_(ULONG) TransferCount() override { return 0; }
    STDMETHODIMP_(ULONG) MaximumBufferSize() override { return BufferSize(); }
    STDMETHODIMP_(ULONG) AllocatedBufferSize() override { return BufferSize(); }
    STDMETHODIMP_(ULONG) BufferSize() override { return ULONG(record_->buffer.size()); }
    STDMETHODIMP_(void) SetBufferSize(ULONG) override {}
    STDMETHODIMP_(PVOID) SystemAddress() override { return record_->buffer.data(); }
    STDMETHODIMP_(PHYSICAL_ADDRESS) PhysicalAddress() override { return PHYSICAL_ADDRESS{}; }
    STDMETHODIMP_(PADAPTER_OBJECT) GetAdapterObject() override { return nullptr; }
    STDMETHODIMP_(void) CopyTo(PVOID destination, PVOID source, ULONG count) override
    {
        std::memcpy(destination, source, count);
    }
    STDMETHODIMP_(void) CopyFrom(PVOID destination, PVOID source, ULONG count) override
    {
        std::memcpy(destination, source, count);
    }

private:
    std::shared_ptr<StreamRecord> record_;
};

// Answers only IDmaChannel itself and leaves every other identity to CUnknown.
STDMETHODIMP_(NTSTATUS) CTestDmaChannel::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IDmaChannel)) {
        *object = static_cast<IDmaChannel*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
}

class CTestStream final : public IMiniportWaveCyclicStream, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestStream(std::shared_ptr<StreamRecord> record) : CUnknown(nullptr), record_(std::move(record)) {}
    // Marks the record and drops the stream's own reference on the service group, nulling the
    // pointer so a test sees no group once the port has let the stream go.
    ~CTestStream() override
    {
        record_->released = true;
        if (record_->group) {
            record_->group->Release();
            record_->group = nullptr;
        }
    }
    STDMETHODIMP_(NTSTATUS) SetFormat(PKSDATAFORMAT) override { return STATUS_SUCCESS; }
    // Grants exactly the interval asked for and reports a frame size of zero.
    STDMETHODIMP_(ULONG) SetNotificationFreq(ULONG interval, PULONG frameSize) override
    {
        record_->notificationMs.push_back(interval);
        *frameSize = 0;
        return interval;
    }
    // Every state is recorded, in order. Entering RUN advances the virtual clock by runTakesTicks,
    // so a test can make the start appear to take kernel time.
    STDMETHODIMP_(NTSTATUS) SetState(KSSTATE state) override
    {
        record_->states.push_back(state);
        if (state == KSSTATE_RUN && record_->runTakesTicks) {
            kernel::AdvanceVirtualClock(record_->runTakesTicks);
        }
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(NTSTATUS) GetPosition(PULONG position) override
    {
        *position = record_->position;
        return STATUS_SUCCESS;
    }
    // Scales a byte position by ticksPerByte, e.g. 10 bytes at 3 ticks per byte gives 30. With a
    // factor of zero the position is left alone and the call reports that it is not implemented.
    STDMETHODIMP_(NTSTATUS) NormalizePhysicalPosition(PLONGLONG position) override
    {
        if (record_->ticksPerByte == 0) {
            return STATUS_NOT_IMPLEMENTED;
        }
        *position *= record_->ticksPerByte;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(void) Silence(PVOID buffer, ULONG count) override { std::memset(buffer, 0, count); }

private:
    std::shared_ptr<StreamRecord> record_;
};

STDMETHODIMP_(NTSTATUS) CTestStream::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IMiniportWaveCyclicStream)) {
        *object = static_cast<IMiniportWaveCyclicStream*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
}

// Holds the port given to Init until it is destroyed.
class CTestWave final : public IMiniportWaveCyclic, public IPowerNotify, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CTestWave);

    ~CTestWave() override
    {
        if (port_) {
            port_->Release();
        }
    }

    STDMETHODIMP_(NTSTATUS) GetDescription(PPCFILTER_DESCRIPTOR* description) override
    {
        *description = &g_filter;
        return STATUS_SUCCESS;
    }

    // Hands both ranges, cast to audio ranges, to the test's function. With no function set the
    // answer is STATUS_NOT_IMPLEMENTED.
    STDMETHODIMP_(NTSTATUS) DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange, PKSDATARANGE matchingDataRange,
                                                  ULONG outputBufferLength, PVOID resultantFormat,
                                                  PULONG resultantFormatLength) override
    {
        if (!State().intersection) {
            return STATUS_NOT_IMPLEMENTED;
        }
        return State().intersection(pinId, *reinterpret_cast<PKSDATARANGE_AUDIO>(dataRange),
                                    *reinterpret_cast<PKSDATARANGE_AUDIO>(matchingDataRange), outputBufferLength,
                                    resultantFormat, resultantFormatLength);
    }

    STDMETHODIMP_(NTSTATUS) Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList, PPORTWAVECYCLIC port) override
    {
        UNREFERENCED_PARAMETER(unknownAdapter);
        UNREFERENCED_PARAMETER(resourceList);
        port_ = port;
        port_->AddRef();
        return STATUS_SUCCESS;
    }

    STDMETHODIMP_(NTSTATUS) NewStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown, POOL_TYPE poolType,
                                      ULONG pin, BOOLEAN capture, PKSDATAFORMAT dataFormat, PDMACHANNEL* dmaChannel,
                                      PSERVICEGROUP* serviceGroup) override;

    // Records a Miniport event with the device state, so a test can check where it falls among the
    // fake adapter's other power events.
    STDMETHODIMP_(void) PowerChangeNotify(POWER_STATE powerState) override
    {
        fake::State().power.order.push_back({fake::PowerEvent::Miniport, powerState.DeviceState});
    }

private:
    PPORTWAVECYCLIC port_ = nullptr;
};

// IMiniport and IMiniportWaveCyclic give the same pointer. One AddRef after the branches covers
// both matched cases, while the fallback takes its own.
STDMETHODIMP_(NTSTATUS) CTestWave::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IMiniport) || IsEqualGUID(interfaceId, IID_IMiniportWaveCyclic)) {
        *object = static_cast<IMiniportWaveCyclic*>(this);
    } else if (IsEqualGUID(interfaceId, IID_IPowerNotify)) {
        *object = static_cast<IPowerNotify*>(this);
    } else {
        return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

// An injected failure returns before anything is made, and a failed service group returns before
// the stream exists, so the test's list holds only streams that were opened.
STDMETHODIMP_(NTSTATUS) CTestWave::NewStream(PMINIPORTWAVECYCLICSTREAM* stream, PUNKNOWN outerUnknown,
                                             POOL_TYPE poolType, ULONG pin, BOOLEAN capture, PKSDATAFORMAT dataFormat,
                                             PDMACHANNEL* dmaChannel, PSERVICEGROUP* serviceGroup)
{
    UNREFERENCED_PARAMETER(outerUnknown);
    UNREFERENCED_PARAMETER(dataFormat);
    if (!NT_SUCCESS(State().newStreamResult)) {
        return State().newStreamResult;
    }
    auto record = std::make_shared<StreamRecord>();
    record->pin = pin;
    record->capture = capture != FALSE;
    PSERVICEGROUP group = nullptr;
    // The group gets two references: one held in the record and released by the stream's
    // destructor, and one handed to the caller.
    NTSTATUS status = PcNewServiceGroup(&group, nullptr);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    record->group = group; // the stream's reference
    group->AddRef();       // the caller's
    // Stream and channel come from the caller's pool under the fake adapter's tag and share one
    // record. Each gets one AddRef for the pointer returned to the caller.
    auto* newStream = new (poolType, fake::kTag) CTestStream(record);
    auto* channel = new (poolType, fake::kTag) CTestDmaChannel(record);
    newStream->AddRef();
    channel->AddRef();
    *stream = newStream;
    *dmaChannel = channel;
    *serviceGroup = group;
    State().streams.push_back(record);
    return STATUS_SUCCESS;
}

}  // namespace

// A function-local static, so it exists on first use.
Behaviour& State()
{
    static Behaviour behaviour;
    return behaviour;
}

NTSTATUS NewWaveMiniport(PUNKNOWN* unknown)
{
    // Replaces any earlier Behaviour, so a test configures State() only after creating the
    // miniport. Old records leave the list but stay alive while any stream or channel still holds
    // them.
    State() = Behaviour();
    STD_CREATE_BODY_(CTestWave, unknown, nullptr, NonPagedPool, PMINIPORTWAVECYCLIC);
}

}  // namespace testwave
