/*
 * Implements a test topology miniport that exposes one filter, in which a line-in pin feeds a
 * volume node, then a mute node, then a speaker pin. The port reads the static descriptor through
 * GetDescription and calls Init, which keeps the port and its IPortEvents interface. Property
 * requests reach static handlers through the automation tables. Each handler first logs the
 * request into the single Seen returned by LastRequest, then finds the miniport through
 * MajorTarget. Volume is held per channel, 0 or 1, and setting it raises a control-change event on
 * the node; mute is one value, and the filter answers component-id queries.
 */
#include "TestTopology.h"

#include <cstring>

namespace testtopo {

namespace {

class CTestTopology final : public IMiniportTopology, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    DEFINE_STD_CONSTRUCTOR(CTestTopology);

    // Releases the references taken in Init; both pointers stay null if Init never ran.
    ~CTestTopology() override
    {
        if (events_) {
            events_->Release();
        }
        if (port_) {
            port_->Release();
        }
    }

    STDMETHODIMP_(NTSTATUS) GetDescription(PPCFILTER_DESCRIPTOR* description) override;
    STDMETHODIMP_(NTSTATUS) DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP_(NTSTATUS) Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList, PPORTTOPOLOGY port) override
    {
        UNREFERENCED_PARAMETER(unknownAdapter);
        UNREFERENCED_PARAMETER(resourceList);
        // Kept like a real miniport does: the port breaks the cycle when the device
        // drops its subdevices.
        port_ = port;
        port_->AddRef();
        PVOID events = nullptr;
        // events_ is what VolumeHandler uses to raise change events, so a volume set depends on
        // this query having succeeded.
        const NTSTATUS status = port->QueryInterface(IID_IPortEvents, &events);
        events_ = static_cast<PPORTEVENTS>(events);
        return status;
    }

    static NTSTATUS VolumeHandler(PPCPROPERTY_REQUEST request);
    static NTSTATUS MuteHandler(PPCPROPERTY_REQUEST request);
    static NTSTATUS ComponentIdHandler(PPCPROPERTY_REQUEST request);

private:
    PPORTTOPOLOGY port_ = nullptr;
    PPORTEVENTS events_ = nullptr;
    // Both channels start at kMinimum, the bottom of the range advertised by basic support.
    LONG volume_[2] = {kMinimum, kMinimum};
    ULONG mute_ = 0;
};

// Copies the fields of each request into the single static Seen, overwriting the previous request;
// the channel is read only when the instance holds at least a LONG, and is 0 otherwise.
void Record(PPCPROPERTY_REQUEST request)
{
    Seen& seen = LastRequest();
    ++seen.calls;
    seen.majorTarget = request->MajorTarget;
    seen.node = request->Node;
    seen.verb = request->Verb;
    seen.instanceSize = request->InstanceSize;
    seen.channel = request->InstanceSize >= sizeof(LONG) ? *static_cast<PLONG>(request->Instance) : 0;
    seen.valueSize = request->ValueSize;
}

// MajorTarget holds the miniport as PMINIPORTTOPOLOGY; casting through that type first reaches the
// right base of this multiply inherited class.
CTestTopology* MiniportOf(PPCPROPERTY_REQUEST request)
{
    return static_cast<CTestTopology*>(static_cast<PMINIPORTTOPOLOGY>(request->MajorTarget));
}

NTSTATUS CTestTopology::VolumeHandler(PPCPROPERTY_REQUEST request)
{
    Record(request);
    // Basic support returns a description, a members header and one stepped range, packed back to
    // back in a single struct.
    if (request->Verb & KSPROPERTY_TYPE_BASICSUPPORT) {
        struct {
            KSPROPERTY_DESCRIPTION description;
            KSPROPERTY_MEMBERSHEADER members;
            KSPROPERTY_STEPPING_LONG range;
        } answer{};
        // A short buffer gets the needed size back with STATUS_BUFFER_TOO_SMALL, so the caller can
        // retry.
        if (request->ValueSize < sizeof(answer)) {
            request->ValueSize = sizeof(answer);
            return STATUS_BUFFER_TOO_SMALL;
        }
        answer.description = {KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT,
                              sizeof(answer), {{KSPROPTYPESETID_General, VT_I4, 0}}, 1, 0};
        answer.members = {KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof(KSPROPERTY_STEPPING_LONG), 1, 0};
        answer.range.SteppingDelta = kStep;
        answer.range.Bounds.SignedMinimum = kMinimum;
        // Advertised range: kMinimum up to 0, in steps of kStep.
        answer.range.Bounds.SignedMaximum = 0;
        std::memcpy(request->Value, &answer, sizeof(answer));
        request->ValueSize = sizeof(answer);
        return STATUS_SUCCESS;
    }
    // The channel is checked before the value size, so a missing channel fails with
    // STATUS_INVALID_PARAMETER even when the value buffer is also too small.
    if (request->InstanceSize < sizeof(LONG)) {
        return STATUS_INVALID_PARAMETER;
    }
    if (request->ValueSize < sizeof(LONG)) {
        request->ValueSize = sizeof(LONG);
        return STATUS_BUFFER_TOO_SMALL;
    }
    const LONG channel = *static_cast<PLONG>(request->Instance);
    // Only channels 0 and 1 exist, matching the size of volume_.
    if (channel != 0 && channel != 1) {
        return STATUS_INVALID_PARAMETER;
    }
    CTestTopology* that = MiniportOf(request);
    // Any verb without GET is treated as a set.
    if (request->Verb & KSPROPERTY_TYPE_GET) {
        *static_cast<PLONG>(request->Value) = that->volume_[channel];
    } else {
        that->volume_[channel] = *static_cast<PLONG>(request->Value);
        GUID set = KSEVENTSETID_AudioControlChange;
        // A node event (not a pin event) on the request's node, so listeners on that volume node
        // hear the change.
        that->events_->GenerateEventList(&set, KSEVENT_CONTROL_CHANGE, FALSE, 0, TRUE, request->Node);
    }
    request->ValueSize = sizeof(LONG);
    return STATUS_SUCCESS;
}

NTSTATUS CTestTopology::MuteHandler(PPCPROPERTY_REQUEST request)
{
    Record(request);
    // Mute takes no instance and has no basic-support item, so only the value size is checked.
    if (request->ValueSize < sizeof(ULONG)) {
        request->ValueSize = sizeof(ULONG);
        return STATUS_BUFFER_TOO_SMALL;
    }
    CTestTopology* that = MiniportOf(request);
    if (request->Verb & KSPROPERTY_TYPE_GET) {
        *static_cast<PULONG>(request->Value) = that->mute_;
    } else {
        // The value is stored as given; a nonzero value is kept as it is, not turned into 1.
        that->mute_ = *static_cast<PULONG>(request->Value);
    }
    request->ValueSize = sizeof(ULONG);
    return STATUS_SUCCESS;
}

NTSTATUS CTestTopology::ComponentIdHandler(PPCPROPERTY_REQUEST request)
{
    Record(request);
    // Unlike volume and mute, a short buffer here gets STATUS_BUFFER_OVERFLOW along with the
    // needed size.
    if (request->ValueSize < sizeof(KSCOMPONENTID)) {
        request->ValueSize = sizeof(KSCOMPONENTID);
        return STATUS_BUFFER_OVERFLOW;
    }
    // Zero-initialised, so every field except Manufacturer and Version is zero.
    KSCOMPONENTID id{};
    id.Manufacturer = kManufacturer;
    id.Version = 1;
    std::memcpy(request->Value, &id, sizeof(id));
    request->ValueSize = sizeof(id);
    return STATUS_SUCCESS;
}

const PCPROPERTY_ITEM kVolumeProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_VOLUMELEVEL,
     PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET | PCPROPERTY_ITEM_FLAG_BASICSUPPORT,
     CTestTopology::VolumeHandler},
};
const PCPROPERTY_ITEM kMuteProperties[] = {
    {&KSPROPSETID_Audio, KSPROPERTY_AUDIO_MUTE, PCPROPERTY_ITEM_FLAG_GET | PCPROPERTY_ITEM_FLAG_SET,
     CTestTopology::MuteHandler},
};
const PCPROPERTY_ITEM kFilterProperties[] = {
    {&KSPROPSETID_General, KSPROPERTY_GENERAL_COMPONENTID, PCPROPERTY_ITEM_FLAG_GET, CTestTopology::ComponentIdHandler},
};
DEFINE_PCAUTOMATION_TABLE_PROP(kVolumeAutomation, kVolumeProperties);
DEFINE_PCAUTOMATION_TABLE_PROP(kMuteAutomation, kMuteProperties);
DEFINE_PCAUTOMATION_TABLE_PROP(kFilterAutomation, kFilterProperties);

// One analog audio range, shared by both pins; KSPIN_COMMUNICATION_NONE in MakePin makes them
// bridge pins.
KSDATARANGE kBridgeRange = {{sizeof(KSDATARANGE), 0, 0, 0, KSDATAFORMAT_TYPE_AUDIO, KSDATAFORMAT_SUBTYPE_ANALOG,
                             KSDATAFORMAT_SPECIFIER_NONE}};
const PKSDATARANGE kBridgeRanges[] = {&kBridgeRange};

PCPIN_DESCRIPTOR MakePin(KSPIN_DATAFLOW flow, const GUID* category)
{
    PCPIN_DESCRIPTOR pin{};
    pin.KsPinDescriptor.DataRangesCount = SIZEOF_ARRAY(kBridgeRanges);
    pin.KsPinDescriptor.DataRanges = kBridgeRanges;
    pin.KsPinDescriptor.DataFlow = flow;
    pin.KsPinDescriptor.Communication = KSPIN_COMMUNICATION_NONE;
    pin.KsPinDescriptor.Category = category;
    return pin;
}

const PCPIN_DESCRIPTOR kPins[] = {
    MakePin(KSPIN_DATAFLOW_IN, &KSNODETYPE_LINE_CONNECTOR),
    MakePin(KSPIN_DATAFLOW_OUT, &KSNODETYPE_SPEAKER),
};
// Connections refer to nodes by their position in this array, through kVolumeNode and kMuteNode.
const PCNODE_DESCRIPTOR kNodes[] = {
    {0, &kVolumeAutomation, &KSNODETYPE_VOLUME, &KSAUDFNAME_LINE_VOLUME},
    {0, &kMuteAutomation, &KSNODETYPE_MUTE, &KSAUDFNAME_LINE_MUTE},
};
// Each entry is (from node, from pin, to node, to pin): filter pin 0 (line in) goes to volume pin
// 1, volume pin 0 goes to mute pin 1, and mute pin 0 goes to filter pin 1 (speaker).
const PCCONNECTION_DESCRIPTOR kConnections[] = {
    {PCFILTER_NODE, 0, kVolumeNode, 1},
    {kVolumeNode, 0, kMuteNode, 1},
    {kMuteNode, 0, PCFILTER_NODE, 1},
};
const PCFILTER_DESCRIPTOR kFilter = {
    0,     &kFilterAutomation, sizeof(PCPIN_DESCRIPTOR),   SIZEOF_ARRAY(kPins),        kPins,   sizeof(PCNODE_DESCRIPTOR),
    SIZEOF_ARRAY(kNodes),      kNodes, SIZEOF_ARRAY(kConnections), kConnections, 0, nullptr,
};

STDMETHODIMP_(NTSTATUS) CTestTopology::GetDescription(PPCFILTER_DESCRIPTOR* description)
{
    *description = const_cast<PPCFILTER_DESCRIPTOR>(&kFilter);
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CTestTopology::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IMiniport) || IsEqualGUID(interfaceId, IID_IMiniportTopology)) {
        *object = static_cast<PMINIPORTTOPOLOGY>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    // IUnknown goes through PMINIPORTTOPOLOGY so that one base is chosen without ambiguity.
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = PUNKNOWN(static_cast<PMINIPORTTOPOLOGY>(this));
        AddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

}  // namespace

Seen& LastRequest()
{
    // A function-local static, so one Seen is shared by every instance and every test; read it
    // right after the request of interest.
    static Seen seen;
    return seen;
}

NTSTATUS NewTopologyMiniport(PUNKNOWN* unknown)
{
    // Creates the miniport in NonPagedPool with no outer unknown and returns it through unknown.
    STD_CREATE_BODY_(CTestTopology, unknown, nullptr, NonPagedPool, PMINIPORTTOPOLOGY);
}

}  // namespace testtopo
