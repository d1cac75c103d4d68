/*
 * Exposes a topology filter for a kernel-streaming audio port. It builds pin, node and connection
 * descriptors from static tables, choosing one of two connection lists by board model, and serves
 * the volume, mute, mux and CPU-resource properties of its nodes. Init gets the adapter and its
 * hardware object, references the port and seeds a per-node snapshot of reported values before
 * attaching to the adapter. Each property handler reads or writes under the adapter lock, then
 * calls ReportNodeChanges, which compares current values with that snapshot and raises
 * control-change events for the nodes that differ.
 */
#include "driver/topology/MiniportTopology.h"

#include "driver/topology/TopologyTables.h"

namespace {

// Indexes into each node's cached sides; HardwareSide turns them into the codec's stereo
// constants.
constexpr ULONG SIDE_LEFT = 0;
constexpr ULONG SIDE_RIGHT = 1;
// A property instance of -1 names the master channel; the handlers treat it as the left side.
constexpr LONG CHANNEL_MASTER = -1;
constexpr ULONG MUTE_VALUE_MASK = 0xFF;

constexpr ULONG BASIC_SUPPORT_ACCESS =
    KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT; // 0x203

// The static handlers recover the object from the request's major target, converting through the
// topology interface so the cast lands on the right base.
CMiniportTopology* MiniportOf(PPCPROPERTY_REQUEST request)
{
    return static_cast<CMiniportTopology*>(static_cast<PMINIPORTTOPOLOGY>(request->MajorTarget));
}

// Requests come from client buffers: copy rather than dereference in place.
LONG ReadLong(const void* from)
{
    LONG value;
    RtlCopyMemory(&value, from, sizeof(value));
    return value;
}

// Always writes four bytes and reports that size, so every caller checks that ValueSize holds a
// LONG first.
void WriteLong(PPCPROPERTY_REQUEST request, LONG value)
{
    RtlCopyMemory(request->Value, &value, sizeof(value));
    request->ValueSize = sizeof(value);
}

// Anything other than the right index, the left one included, maps to the codec's left side.
ULONG HardwareSide(ULONG side)
{
    return side == SIDE_RIGHT ? STEREO_RIGHT_SIDE : STEREO_LEFT_SIDE;
}

// Takes a 64-bit value so scaled counts cannot wrap before clamping; with minimum -10 and maximum
// 0, 7 gives 0, -12 gives -10 and -4 stays -4.
LONG Clamp(LONGLONG value, const VOLUME_RANGE& range)
{
    if (value < range.minimum) {
        return range.minimum;
    }
    if (value > range.maximum) {
        return range.maximum;
    }
    return static_cast<LONG>(value);
}

// A description with one members list: the header alone for 40 bytes and up, the
// whole answer when it fits, the access flags alone for 4 to 39 bytes. The caller
// answers a buffer too small for the access flags.
NTSTATUS AnswerBasicSupport(PPCPROPERTY_REQUEST request, ULONG propertyType, ULONG membersFlags,
                            const void* member, ULONG memberSize)
{
    // DescriptionSize advertises this total, so a client that got only the header can retry with a
    // buffer large enough for the members list.
    const ULONG fullSize = sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) + memberSize;
    if (request->ValueSize < sizeof(KSPROPERTY_DESCRIPTION)) {
        const ULONG access = BASIC_SUPPORT_ACCESS;
        RtlCopyMemory(request->Value, &access, sizeof(access));
        request->ValueSize = sizeof(access);
        return STATUS_SUCCESS;
    }
    KSPROPERTY_DESCRIPTION description = {};
    description.AccessFlags = BASIC_SUPPORT_ACCESS;
    description.DescriptionSize = fullSize;
    description.PropTypeSet.Set = KSPROPTYPESETID_General;
    description.PropTypeSet.Id = propertyType;
    description.PropTypeSet.Flags = 0;
    description.MembersListCount = 1;
    description.Reserved = 0;
    auto* out = static_cast<PUCHAR>(request->Value);
    RtlCopyMemory(out, &description, sizeof(description));
    // The header fits but the members list does not: answer with the header alone, whose
    // DescriptionSize still names the full size.
    if (request->ValueSize < fullSize) {
        request->ValueSize = sizeof(description);
        return STATUS_SUCCESS;
    }
    // Flags, the size of one member, a count of one member, and no flags of its own.
    KSPROPERTY_MEMBERSHEADER members = {membersFlags, memberSize, 1, 0};
    RtlCopyMemory(out + sizeof(description), &members, sizeof(members));
    RtlCopyMemory(out + sizeof(description) + sizeof(members), member, memberSize);
    request->ValueSize = fullSize;
    return STATUS_SUCCESS;
}

// The step count a value in range becomes: AC'97 lines count attenuation down from
// the maximum, the DAC and the ADC count up from the minimum. Rounded to nearest.
UCHAR StepCount(VOLUME_FAMILY family, const VOLUME_RANGE& range, LONG value)
{
    // Callers pass a clamped value, so the count is never negative. For example, with maximum 0
    // and step 4, an AC'97 value of -9 gives (2 + 0 + 9) / 4 = 2. With minimum -100 and step 4, a
    // DAC value of -91 gives (2 + 100 - 91) / 4 = 2. Only the low byte is kept.
    const LONGLONG step = range.step;
    const LONGLONG count = family == FAMILY_AC97
                               ? (step / 2 + LONGLONG(range.maximum) - value) / step
                               : (step / 2 - LONGLONG(range.minimum) + value) / step;
    return static_cast<UCHAR>(count & 0xFF);
}

} // namespace

// Builds the object through the standard creation macro, which handles the outer unknown and the
// pool type; the class ID is not consulted.
NTSTATUS CreateMiniportTopology(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN unknownOuter, POOL_TYPE poolType)
{
    UNREFERENCED_PARAMETER(classId);
    STD_CREATE_BODY_(CMiniportTopology, unknown, unknownOuter, poolType, PMINIPORTTOPOLOGY);
}

// Each pointer is checked because Init can return early, leaving only the adapter held. The
// adapter is released last, since detaching goes through it.
CMiniportTopology::~CMiniportTopology()
{
    // Waits for a report the adapter may be running on this miniport.
    if (adapter) {
        adapter->DetachTopologyMiniport(this);
    }
    if (portEvents) {
        portEvents->Release();
    }
    if (port) {
        port->Release();
    }
    if (adapter) {
        adapter->Release();
    }
}

// Hands out the object as IUnknown, IMiniport or IMiniportTopology with a reference added; any
// other ID fails with the out pointer cleared.
STDMETHODIMP_(NTSTATUS) CMiniportTopology::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IUnknown)) {
        *object = PUNKNOWN(PMINIPORTTOPOLOGY(this));
    } else if (IsEqualGUID(interfaceId, IID_IMiniport)) {
        *object = PMINIPORT(this);
    } else if (IsEqualGUID(interfaceId, IID_IMiniportTopology)) {
        *object = PMINIPORTTOPOLOGY(this);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    PUNKNOWN(*object)->AddRef();
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CMiniportTopology::Init(PUNKNOWN unknownAdapter, PRESOURCELIST resourceList,
                                                PPORTTOPOLOGY portTopology)
{
    UNREFERENCED_PARAMETER(resourceList);
    // A second Init is refused because the adapter is already held.
    if (!unknownAdapter || !portTopology || adapter) {
        return STATUS_INVALID_PARAMETER;
    }
    PVOID object = nullptr;
    NTSTATUS status = unknownAdapter->QueryInterface(IID_IAdapterCommon, &object);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    adapter = static_cast<PADAPTERCOMMON>(object);
    hardware = adapter->GetHardware();
    if (!hardware) {
        // The adapter reference taken above stays held and is dropped by the destructor.
        return STATUS_DEVICE_NOT_READY;
    }

    // The port and the miniport reference each other; the port breaks the cycle when
    // the device drops its subdevices.
    port = portTopology;
    port->AddRef();
    // Node-change events are a courtesy to clients: a port without them still works.
    object = nullptr;
    if (NT_SUCCESS(port->QueryInterface(IID_IPortEvents, &object))) {
        portEvents = static_cast<PPORTEVENTS>(object);
    }

    // The connection list depends on the board's subsystem ID, so descriptors are built only once
    // the hardware is known.
    BuildDescriptors(hardware->ssid);
    // Subscribers start from the values the card has now.
    adapter->Lock();
    // The change mask is discarded; this call only fills the snapshot, so later reports raise
    // events only for changes made after Init.
    TakeNodeChanges();
    adapter->Unlock();
    // Attached last: once attached, the adapter can run reports on this miniport, so the port
    // events, descriptors and snapshot those reports use are all set first.
    adapter->AttachTopologyMiniport(this);
    return STATUS_SUCCESS;
}

void CMiniportTopology::BuildDescriptors(USHORT ssid)
{
    // Every pin shares the same data ranges and none communicates, so no streams open on this
    // filter; direction, category and name come from the pin table.
    for (ULONG pin = 0; pin < TOPO_PIN_COUNT; ++pin) {
        KSPIN_DESCRIPTOR& ks = pins[pin].KsPinDescriptor;
        ks.DataRangesCount = SIZEOF_ARRAY(TOPO_PIN_DATA_RANGES);
        ks.DataRanges = TOPO_PIN_DATA_RANGES;
        ks.DataFlow = TOPO_PINS[pin].dataFlow;
        ks.Communication = KSPIN_COMMUNICATION_NONE;
        ks.Category = TOPO_PINS[pin].category;
        ks.Name = TOPO_PINS[pin].name;
    }
    for (ULONG node = 0; node < TOPO_NODE_COUNT; ++node) {
        nodes[node].Flags = 0;
        nodes[node].AutomationTable = TOPO_NODES[node].automation;
        nodes[node].Type = TOPO_NODES[node].type;
        nodes[node].Name = TOPO_NODES[node].name;
    }

    // An unknown board gets the back-surround path, as the 7.1 model has it.
    const krv5::BoardModel* const model = krv5::FindBoardModel(ssid);
    // A known board chooses its path by its model flag.
    const bool backSurround = !model || model->backSurround;
    filter.Version = 0;
    filter.AutomationTable = nullptr;
    filter.PinSize = sizeof(PCPIN_DESCRIPTOR);
    filter.PinCount = TOPO_PIN_COUNT;
    filter.Pins = pins;
    filter.NodeSize = sizeof(PCNODE_DESCRIPTOR);
    filter.NodeCount = TOPO_NODE_COUNT;
    filter.Nodes = nodes;
    // Count and array are chosen by the same flag so that they always match.
    filter.ConnectionCount = backSurround ? TOPO_CONNECTION_COUNT_BS : TOPO_CONNECTION_COUNT_NO_BS;
    filter.Connections = backSurround ? TOPO_CONNECTIONS_BS : TOPO_CONNECTIONS_NO_BS;
    filter.CategoryCount = 0;
    filter.Categories = nullptr;
}

// Returns a pointer to the object's own descriptor, which stays valid as long as the miniport
// lives.
STDMETHODIMP_(NTSTATUS) CMiniportTopology::GetDescription(PPCFILTER_DESCRIPTOR* description)
{
    if (!description) {
        return STATUS_INVALID_PARAMETER;
    }
    *description = &filter;
    return STATUS_SUCCESS;
}

STDMETHODIMP_(NTSTATUS) CMiniportTopology::DataRangeIntersection(ULONG pinId, PKSDATARANGE dataRange,
                                                                 PKSDATARANGE matchingDataRange,
                                                                 ULONG outputBufferLength, PVOID resultantFormat,
                                                                 PULONG resultantFormatLength)
{
    UNREFERENCED_PARAMETER(pinId);
    UNREFERENCED_PARAMETER(dataRange);
    UNREFERENCED_PARAMETER(matchingDataRange);
    UNREFERENCED_PARAMETER(outputBufferLength);
    UNREFERENCED_PARAMETER(resultantFormat);
    UNREFERENCED_PARAMETER(resultantFormatLength);
    // Analog bridge pins carry no stream: the port's default intersection suffices.
    return STATUS_NOT_IMPLEMENTED;
}

// ---- Value cache and codec access (callers hold the adapter's lock) -----------------

LONG CMiniportTopology::ReadVolume(ULONG node, ULONG side)
{
    // Precondition: the node's family has a volume range, since the range is dereferenced
    // unconditionally; both callers check this first.
    const TOPO_NODE_INFO& info = TOPO_NODES[node];
    const VOLUME_RANGE& range = *VolumeRangeOf(info.family);
    CACHED_SIDE& cached = cache[node].side[side];
    // Spare nodes have no hardware behind them, so their value lives only in the cache.
    if (info.family == FAMILY_SPARE) {
        if (cached.valid) {
            return cached.value;
        }
        // A spare side that was never set reads as one step above the minimum on the left and as
        // the minimum on the right.
        return side == SIDE_LEFT ? range.minimum + range.step : range.minimum;
    }

    // A mono node reads its left side whichever side is asked for.
    const ULONG hardwareSide = HardwareSide(info.mono ? SIDE_LEFT : side);
    ULONG count = 0;
    switch (info.family) {
    case FAMILY_AC97:
        count = hardware->GetAc97Volume(info.index, hardwareSide);
        break;
    case FAMILY_DAC:
        count = hardware->GetOutVolume(info.index, hardwareSide);
        break;
    default:
        count = hardware->GetRecordGain(info.index, hardwareSide);
        break;
    }
    if (cached.valid) {
        if (cached.count == count) {
            return cached.value;
        }
        // Changed elsewhere: the value set no longer stands, even should the count
        // come back to it later.
        cached.valid = FALSE;
    }
    // Shadows can hold levels beyond the node's range (the control device writes
    // them too); a client is never told a value outside the range it was given.
    const LONGLONG scaled = LONGLONG(count) * range.step;
    return Clamp(info.family == FAMILY_AC97 ? range.maximum - scaled : range.minimum + scaled, range);
}

NTSTATUS CMiniportTopology::WriteVolume(ULONG node, ULONG side, LONG value)
{
    const TOPO_NODE_INFO& info = TOPO_NODES[node];
    const VOLUME_RANGE* range = VolumeRangeOf(info.family);
    if (!range) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    // Clamped before conversion, so StepCount never sees a value outside the range.
    value = Clamp(value, *range);
    const UCHAR count = StepCount(info.family, *range, value);
    // Caching the value together with its count lets ReadVolume return exactly what was set. A set
    // of -9 stores count 2, and a later read returns -9 rather than the -8 the count alone would
    // give.
    cache[node].side[side] = {value, count, TRUE};

    // The master channel arrives here as the left side, and mono nodes accept only channel 0, so
    // only stereo channel 1 writes the right side.
    const ULONG mode = side == SIDE_LEFT ? STEREO_SET_LEFT : STEREO_SET_RIGHT;
    switch (info.family) {
    case FAMILY_AC97:
        hardware->SetAc97Volume(info.index, count, mode);
        break;
    case FAMILY_DAC:
        hardware->SetOutVolume(info.index, count, mode);
        break;
    case FAMILY_RECORD:
        hardware->SetRecordGain(info.index, count, mode);
        break;
    default:
        break; // nothing behind it: the value is only remembered
    }
    return STATUS_SUCCESS;
}

// Reads the hardware object's mute shadows; the codec is not queried.
ULONG CMiniportTopology::ReadMute(ULONG node)
{
    const TOPO_NODE_INFO& info = TOPO_NODES[node];
    switch (info.family) {
    case FAMILY_AC97:
        return hardware->ac97Mute[info.index];
    case FAMILY_DAC:
        return hardware->outMute[info.index];
    default:
        return FALSE; // controls nothing, so never mutes
    }
}

static_assert(TOPO_NODE_COUNT <= 32, "one bit per node");

// Must run under the adapter lock. It builds a bit mask with one bit per changed node and updates
// the snapshot as it goes. The mux node stores its record source and mute nodes their flag, both
// in slot 0, and a mono volume keeps 0 in slot 1. ReadVolume can drop a volume's cached value here
// if the hardware count moved.
ULONG CMiniportTopology::TakeNodeChanges()
{
    ULONG changed = 0;
    for (ULONG node = 0; node < TOPO_NODE_COUNT; ++node) {
        const TOPO_NODE_INFO& info = TOPO_NODES[node];
        LONG now[2] = {};
        if (node == TOPO_NODE_RECORD_MUX) {
            now[0] = LONG(hardware->recordSource);
        } else if (IsEqualGUID(*info.type, KSNODETYPE_MUTE)) {
            now[0] = LONG(ReadMute(node));
        } else if (IsEqualGUID(*info.type, KSNODETYPE_VOLUME) && VolumeRangeOf(info.family)) {
            now[0] = ReadVolume(node, SIDE_LEFT);
            now[1] = info.mono ? 0 : ReadVolume(node, SIDE_RIGHT);
        } else {
            continue; // sums carry no value
        }
        // A node is reported when either slot differs from the last value taken.
        if (now[0] != reported[node][0] || now[1] != reported[node][1]) {
            changed |= 1u << node;
            reported[node][0] = now[0];
            reported[node][1] = now[1];
        }
    }
    return changed;
}

void CMiniportTopology::ReportNodeChanges()
{
    adapter->Lock();
    // The snapshot is both compared and updated under the lock, so two concurrent reports cannot
    // both claim the same change.
    const ULONG changed = TakeNodeChanges();
    adapter->Unlock();
    // Raised outside the lock: a subscriber may read the node straight back.
    if (!portEvents) {
        return;
    }
    for (ULONG node = 0; node < TOPO_NODE_COUNT; ++node) {
        if (changed & (1u << node)) {
            GUID set = KSEVENTSETID_AudioControlChange;
            // One control-change event per changed node, with the node number as the event's node
            // ID.
            portEvents->GenerateEventList(&set, KSEVENT_CONTROL_CHANGE, FALSE, 0, TRUE, node);
        }
    }
}

// ---- Property handlers ----------------------------------------------------------------

NTSTATUS NTAPI CMiniportTopology::PropertyHandlerVolume(PPCPROPERTY_REQUEST request)
{
    const ULONG node = request->Node;
    if (node >= TOPO_NODE_COUNT) {
        return STATUS_INVALID_PARAMETER;
    }
    const TOPO_NODE_INFO& info = TOPO_NODES[node];
    const VOLUME_RANGE* range = VolumeRangeOf(info.family);
    // Neither GET nor SET: only a basic-support query is answered, with the node's range and step.
    if (!(request->Verb & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET))) {
        if (!(request->Verb & KSPROPERTY_TYPE_BASICSUPPORT)) {
            return STATUS_INVALID_PARAMETER;
        }
        // A buffer that cannot hold the access flags is refused here; AnswerBasicSupport leaves
        // that case to its caller.
        if (!range || request->ValueSize < sizeof(ULONG)) {
            return STATUS_INVALID_DEVICE_REQUEST;
        }
        KSPROPERTY_STEPPING_LONG stepping = {};
        stepping.SteppingDelta = ULONG(range->step);
        stepping.Reserved = 0;
        stepping.Bounds.SignedMinimum = range->minimum;
        stepping.Bounds.SignedMaximum = range->maximum;
        return AnswerBasicSupport(request, VT_I4, KSPROPERTY_MEMBER_STEPPEDRANGES, &stepping, sizeof(stepping));
    }

    if (request->InstanceSize < sizeof(LONG) || request->ValueSize < sizeof(LONG) ||
        request->PropertyItem->Id != KSPROPERTY_AUDIO_VOLUMELEVEL) {
        return STATUS_INVALID_PARAMETER;
    }
    const LONG channel = ReadLong(request->Instance);
    // Channels 0, 1 and master are accepted on stereo nodes; mono nodes take channel 0 only.
    if ((channel != 0 && channel != 1 && channel != CHANNEL_MASTER) || (info.mono && channel != 0)) {
        return STATUS_INVALID_PARAMETER;
    }
    if (!range) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    const ULONG side = channel == 1 ? SIDE_RIGHT : SIDE_LEFT;
    CMiniportTopology* that = MiniportOf(request);

    // When both GET and SET are present, the request is served as a GET.
    if (request->Verb & KSPROPERTY_TYPE_GET) {
        that->adapter->Lock();
        const LONG value = that->ReadVolume(node, side);
        that->adapter->Unlock();
        WriteLong(request, value);
        return STATUS_SUCCESS;
    }

    // The master channel reads and sets the left side, as channel 0 does.
    that->adapter->Lock();
    // The client's value is read by copy and clamped inside WriteVolume, so an out-of-range SET
    // stores the nearest bound.
    const NTSTATUS status = that->WriteVolume(node, side, ReadLong(request->Value));
    that->adapter->Unlock();
    if (!NT_SUCCESS(status)) {
        return status;
    }
    request->ValueSize = sizeof(LONG);
    // Called after unlocking because it takes the lock itself; the written node is reported only
    // if its value differs from the last one reported.
    that->ReportNodeChanges();
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI CMiniportTopology::PropertyHandlerMute(PPCPROPERTY_REQUEST request)
{
    const ULONG node = request->Node;
    // Mute offers no basic-support answer: only GET and SET are served.
    if (node >= TOPO_NODE_COUNT || !(request->Verb & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET)) ||
        request->InstanceSize < sizeof(LONG) || request->ValueSize < sizeof(ULONG) ||
        request->PropertyItem->Id != KSPROPERTY_AUDIO_MUTE) {
        return STATUS_INVALID_PARAMETER;
    }
    const TOPO_NODE_INFO& info = TOPO_NODES[node];
    const LONG channel = ReadLong(request->Instance);
    // Only mute-type nodes are accepted; a stereo mute node accepts any channel number.
    if ((info.mono && channel != 0) || !IsEqualGUID(*info.type, KSNODETYPE_MUTE)) {
        return STATUS_INVALID_PARAMETER;
    }
    CMiniportTopology* that = MiniportOf(request);

    if (request->Verb & KSPROPERTY_TYPE_GET) {
        that->adapter->Lock();
        const ULONG muted = that->ReadMute(node);
        that->adapter->Unlock();
        WriteLong(request, LONG(muted));
        return STATUS_SUCCESS;
    }

    // One flag per node, set through channel 0; the other channels have nothing of
    // their own to set.
    request->ValueSize = sizeof(ULONG);
    // Non-zero channels succeed without touching the hardware.
    if (channel != 0) {
        return STATUS_SUCCESS;
    }
    // The flag is the value's low byte.
    const ULONG on = ULONG(ReadLong(request->Value)) & MUTE_VALUE_MASK;
    that->adapter->Lock();
    // Other families hold no mute flag: nothing is written, but the report still runs.
    if (info.family == FAMILY_AC97) {
        that->hardware->SetAc97Mute(info.index, on);
    } else if (info.family == FAMILY_DAC) {
        that->hardware->SetOutMute(info.index, on);
    }
    that->adapter->Unlock();
    that->ReportNodeChanges();
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI CMiniportTopology::PropertyHandlerMux(PPCPROPERTY_REQUEST request)
{
    // Only the record selector node answers this property.
    if (request->PropertyItem->Id != KSPROPERTY_AUDIO_MUX_SOURCE || request->Node != TOPO_NODE_RECORD_MUX) {
        return STATUS_INVALID_PARAMETER;
    }
    if (!(request->Verb & (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET))) {
        if (!(request->Verb & KSPROPERTY_TYPE_BASICSUPPORT)) {
            return STATUS_INVALID_PARAMETER;
        }
        // Support needs no data; a buffer that holds a description learns the
        // selector inputs a SET accepts.
        if (request->ValueSize < sizeof(ULONG)) {
            // A zero size tells the caller that support exists without a description.
            request->ValueSize = 0;
            return STATUS_SUCCESS;
        }
        KSPROPERTY_BOUNDS_LONG bounds = {};
        // The SET bounds are the same values the range check below enforces.
        bounds.UnsignedMinimum = RECORD_SOURCE_CD;
        bounds.UnsignedMaximum = RECORD_SOURCE_SIXTH;
        return AnswerBasicSupport(request, VT_UI4, KSPROPERTY_MEMBER_RANGES, &bounds, sizeof(bounds));
    }
    if (request->ValueSize < sizeof(ULONG)) {
        return STATUS_INVALID_PARAMETER;
    }
    CMiniportTopology* that = MiniportOf(request);

    if (request->Verb & KSPROPERTY_TYPE_GET) {
        that->adapter->Lock();
        // The hardware object's shadow is returned; the codec is not read.
        const ULONG source = that->hardware->recordSource;
        that->adapter->Unlock();
        WriteLong(request, LONG(source));
        return STATUS_SUCCESS;
    }

    // The value is a selector input pin; anything else names no source and would be
    // reported back as a pin that does not exist.
    const ULONG source = ULONG(ReadLong(request->Value));
    // Values outside the accepted sources are refused before the hardware is touched.
    if (source < RECORD_SOURCE_CD || source > RECORD_SOURCE_SIXTH) {
        return STATUS_INVALID_PARAMETER;
    }
    that->adapter->Lock();
    that->hardware->SetRecordSource(source);
    that->adapter->Unlock();
    request->ValueSize = sizeof(ULONG);
    that->ReportNodeChanges();
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI CMiniportTopology::PropertyHandlerCpuResources(PPCPROPERTY_REQUEST request)
{
    // Answers only GETs on nodes, not on the filter itself.
    if (request->Node == PCFILTER_NODE || !(request->Verb & KSPROPERTY_TYPE_GET)) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    if (request->ValueSize < sizeof(ULONG)) {
        // A short buffer receives the needed size along with the buffer-too-small status, so the
        // client can retry.
        request->ValueSize = sizeof(ULONG);
        return STATUS_BUFFER_TOO_SMALL;
    }
    // Each node reports that it does not run on the host CPU.
    WriteLong(request, LONG(KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU));
    return STATUS_SUCCESS;
}
