/*
 * A pin handle over one wave-cyclic miniport stream. Create parses the pin-create name and checks
 * the pin descriptor, connection and format. Open then counts the instance on the filter and on
 * the port before opening the stream and the CStreamEngine. State changes step one KSSTATE at a
 * time under stateMutex_. Transfers wait in transfers_, and RunEngine drives the engine under that
 * queue's lock, pointing lockedEntries_ at the entries for Head and Finish, then completes
 * finished requests after the lock is let go. Close stops, releases the stream and cancels what is
 * left.
 */
#include "platform/portcls/src/KsPin.h"

#include "platform/kernel/host/Strings.h"
#include "platform/portcls/src/FilterProperties.h"
#include "platform/portcls/src/KsFilter.h"

#include <cstring>
#include <string_view>

namespace portcls::detail {

namespace {

constexpr ULONG kPinTag = 'PcPn';
constexpr std::u16string_view kPinName = KSSTRING_Pin;

// The KSPIN_CONNECT and the data format that follow the pin-create name.
NTSTATUS ParseCreateName(const UNICODE_STRING& name, KSPIN_CONNECT* connect, std::vector<UCHAR>* format)
{
    const std::u16string_view text = kernel::View(name);
    // The name must start with KSSTRING_Pin, compared without case; binary data follows it.
    if (text.size() < kPinName.size() || !kernel::EqualsIgnoreCase(text.substr(0, kPinName.size()), kPinName)) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    // name.Length counts bytes, so a prefix of N characters skips 2N bytes.
    const auto* bytes = reinterpret_cast<const UCHAR*>(name.Buffer) + kPinName.size() * sizeof(WCHAR);
    const ULONG size = name.Length - static_cast<ULONG>(kPinName.size() * sizeof(WCHAR));
    KSDATAFORMAT header;
    // What follows the prefix must hold a KSPIN_CONNECT and at least a KSDATAFORMAT header.
    if (size < sizeof(*connect) + sizeof(header)) {
        return STATUS_INVALID_PARAMETER;
    }
    std::memcpy(connect, bytes, sizeof(*connect));
    std::memcpy(&header, bytes + sizeof(*connect), sizeof(header));
    // FormatSize covers the header and any specifier data, and it must fit in what follows the
    // connect. With 100 bytes after the connect, a FormatSize of 120 is refused.
    if (header.FormatSize < sizeof(header) || header.FormatSize > size - sizeof(*connect)) {
        return STATUS_INVALID_PARAMETER;
    }
    // Bytes past FormatSize are not copied.
    format->assign(bytes + sizeof(*connect), bytes + sizeof(*connect) + header.FormatSize);
    return STATUS_SUCCESS;
}

bool StandardConnection(const KSPIN_CONNECT& connect)
{
    // Only the standard interface and medium with id 0 are accepted.
    return IsEqualGUID(connect.Interface.Set, KSINTERFACESETID_Standard) && connect.Interface.Id == 0 &&
           IsEqualGUID(connect.Medium.Set, KSMEDIUMSETID_Standard) && connect.Medium.Id == 0;
}

// The frame size of a wave format, 0 when the format is not one the engine can
// move in whole frames (a wave format whose block align disagrees with its
// channels and sample size).
ULONG BlockAlignOf(const std::vector<UCHAR>& format)
{
    KSDATAFORMAT header;
    std::memcpy(&header, format.data(), sizeof(header));
    // A format that is not WAVEFORMATEX, or too short to hold one, gives 0, and Create answers
    // that with STATUS_INVALID_PARAMETER.
    if (!IsEqualGUID(header.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX) ||
        format.size() < sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX)) {
        return 0;
    }
    WAVEFORMATEX wave;
    std::memcpy(&wave, format.data() + sizeof(KSDATAFORMAT), sizeof(wave));
    // For stereo 16-bit audio, the frame is 2*16/8 = 4, and nBlockAlign must be 4. For 12-bit
    // mono, the frame would be 1, but the %8 test refuses it.
    const ULONG frame = ULONG(wave.nChannels) * wave.wBitsPerSample / 8;
    return frame != 0 && wave.wBitsPerSample % 8 == 0 && wave.nBlockAlign == frame ? frame : 0;
}

}  // namespace

CKsPin::CKsPin(CKsFilter* filter, ULONG pinId, bool capture, std::vector<UCHAR> format)
    : CUnknown(nullptr), filter_(filter), pinId_(pinId), capture_(capture), format_(std::move(format))
{
    // Kept until the destructor, which Pins and Subdevice calls rely on.
    filter_->AddRef();
    blockAlign_ = BlockAlignOf(format_);
}

CKsPin::~CKsPin()
{
    // ReleaseStream leaves its pointers null, so running it after Close releases nothing twice,
    // and it also cleans up after a failed Open.
    ReleaseStream();
    // These flags are set only for counts actually taken, so a failed Open gives back just what it
    // got.
    if (countedOnPort_) {
        filter_->Subdevice().ReleasePinInstance(pinId_);
    }
    if (countedOnFilter_) {
        filter_->Pins().Release(pinId_);
    }
    filter_->Release();
}

NTSTATUS CKsPin::Create(CKsFilter* filter, const UNICODE_STRING& name, CKsPin** pin)
{
    KSPIN_CONNECT connect;
    std::vector<UCHAR> format;
    NTSTATUS status = ParseCreateName(name, &connect, &format);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // Only wave-cyclic ports open pins.
    if (filter->Subdevice().Kind() != PortKind::WaveCyclic) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    const PCFILTER_DESCRIPTOR* description = nullptr;
    // Every path from here releases this miniport reference once, at the end of Create.
    PMINIPORT miniport = filter->Subdevice().ReferenceMiniport(&description);
    if (!miniport) {
        return STATUS_DEVICE_NOT_READY;
    }
    const PCPIN_DESCRIPTOR* descriptor = FindPin(*description, connect.PinId);
    if (!descriptor) {
        status = STATUS_INVALID_PARAMETER;
    } else if (descriptor->KsPinDescriptor.Communication != KSPIN_COMMUNICATION_SINK &&
               descriptor->KsPinDescriptor.Communication != KSPIN_COMMUNICATION_BOTH) {
        status = STATUS_INVALID_DEVICE_REQUEST;
    } else if (connect.PinToHandle) {
        // Connecting to another filter's pin needs a kernel-mode peer; clients stream themselves.
        status = STATUS_NOT_SUPPORTED;
    } else if (!StandardConnection(connect) ||
               !FormatWithinPinRanges(descriptor->KsPinDescriptor,
                                      *reinterpret_cast<const KSDATAFORMAT*>(format.data()))) {
        status = STATUS_NO_MATCH;
    }
    CKsPin* created = nullptr;
    if (NT_SUCCESS(status)) {
        // Data flowing out of the filter means the client reads it, so the pin is a capture pin.
        const bool capture = descriptor->KsPinDescriptor.DataFlow == KSPIN_DATAFLOW_OUT;
        created = new (NonPagedPool, kPinTag) CKsPin(filter, connect.PinId, capture, std::move(format));
        status = created ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
    }
    if (created) {
        created->AddRef();
        // A blockAlign_ of 0 is refused without calling Open. Releasing the pin on failure runs
        // the destructor, which undoes the counts and the stream.
        status = created->blockAlign_ ? created->Open(miniport, *descriptor) : STATUS_INVALID_PARAMETER;
        if (!NT_SUCCESS(status)) {
            // Undoes whatever Open did.
            created->Release();
            created = nullptr;
        }
    }
    miniport->Release();
    *pin = created;
    return status;
}

NTSTATUS CKsPin::Open(PMINIPORT miniport, const PCPIN_DESCRIPTOR& descriptor)
{
    // The filter count is taken first. If the port count then fails, the filter count stays until
    // the destructor gives it back.
    countedOnFilter_ = filter_->Pins().Acquire(pinId_, descriptor.MaxFilterInstanceCount);
    if (!countedOnFilter_) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    countedOnPort_ = filter_->Subdevice().AcquirePinInstance(pinId_, descriptor.MaxGlobalInstanceCount);
    if (!countedOnPort_) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return OpenStream(miniport);
}

NTSTATUS CKsPin::OpenStream(PMINIPORT miniport)
{
    PVOID object = nullptr;
    if (!NT_SUCCESS(miniport->QueryInterface(IID_IMiniportWaveCyclic, &object))) {
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    auto* wave = static_cast<PMINIPORTWAVECYCLIC>(object);
    PMINIPORTWAVECYCLICSTREAM stream = nullptr;
    PDMACHANNEL channel = nullptr;
    PSERVICEGROUP group = nullptr;
    NTSTATUS status =
        wave->NewStream(&stream, nullptr, NonPagedPool, pinId_, capture_, Format(), &channel, &group);
    wave->Release();
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // The pointers are stored before the null check, so ReleaseStream releases whatever NewStream
    // returned even when it is incomplete.
    stream_ = stream;
    channel_ = channel;
    group_ = group;
    if (!stream_ || !channel_) {
        return STATUS_UNSUCCESSFUL;
    }
    // The service group is optional. inGroup_ records membership, so ReleaseStream removes only a
    // member that was added.
    if (group_) {
        status = group_->AddMember(this);
        if (!NT_SUCCESS(status)) {
            return status;
        }
        inGroup_ = true;
    }
    ULONG frameSize = 0;
    stream_->SetNotificationFreq(kPinNotificationMs, &frameSize);
    // The engine is built last, so RunEngine has no engine unless the stream, channel and any
    // group are all in place.
    engine_ = std::make_unique<CStreamEngine>(stream_, channel_, capture_, blockAlign_, *this);
    return STATUS_SUCCESS;
}

void CKsPin::ReleaseStream()
{
    // No notification runs the engine once it is gone.
    std::unique_ptr<CStreamEngine> engine = transfers_.Locked([this](std::list<Pending>&) {
        running_ = false;
        return std::move(engine_);
    });
    engine.reset();
    if (group_ && inGroup_) {
        group_->RemoveMember(this);
        inGroup_ = false;
    }
    // Null pointers are skipped, so a partly opened stream releases only what it received.
    for (IUnknown* unknown : {static_cast<IUnknown*>(stream_), static_cast<IUnknown*>(channel_),
                              static_cast<IUnknown*>(group_)}) {
        if (unknown) {
            unknown->Release();
        }
    }
    stream_ = nullptr;
    channel_ = nullptr;
    group_ = nullptr;
}

STDMETHODIMP_(NTSTATUS) CKsPin::NonDelegatingQueryInterface(REFIID interfaceId, PVOID* object)
{
    if (IsEqualGUID(interfaceId, IID_IKsObject)) {
        *object = static_cast<IKsObject*>(this);
    } else if (IsEqualGUID(interfaceId, IID_IServiceSink)) {
        *object = static_cast<IServiceSink*>(this);
    } else {
        return CUnknown::NonDelegatingQueryInterface(interfaceId, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

// ---- States -------------------------------------------------------------------------------
NTSTATUS CKsPin::SetState(KSSTATE target)
{
    std::lock_guard lock(stateMutex_);
    while (state_ != target) {
        // KSSTATE runs STOP < ACQUIRE < PAUSE < RUN, so STOP to RUN passes through ACQUIRE and
        // PAUSE. On a failure, state_ stays at the last state reached.
        const KSSTATE next = KSSTATE(state_ < target ? state_ + 1 : state_ - 1);
        const NTSTATUS status = StepTo(next);
        if (!NT_SUCCESS(status)) {
            return status;
        }
        state_ = next;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CKsPin::StepTo(KSSTATE next)
{
    if (!stream_) {
        return STATUS_DEVICE_NOT_READY;
    }
    if (state_ == KSSTATE_PAUSE && next == KSSTATE_RUN) {
        // The engine is prepared before the stream starts running.
        RunEngine([](CStreamEngine& engine) { engine.Prepare(); });
    }
    if (state_ == KSSTATE_RUN) {
        // running_ is cleared before the stream leaves RUN, so RequestService stops servicing
        // first.
        transfers_.Locked([this](std::list<Pending>&) { return running_ = false; });
    }
    const NTSTATUS status = stream_->SetState(next);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    if (next == KSSTATE_RUN) {
        RunEngine([](CStreamEngine& engine) { engine.Started(); });
        // Started comes before running_ is set, so Service runs only on a started engine.
        transfers_.Locked([this](std::list<Pending>&) { return running_ = true; });
    } else if (next == KSSTATE_STOP) {
        // Reaching STOP resets the engine.
        RunEngine([](CStreamEngine& engine) { engine.Reset(); });
    }
    return STATUS_SUCCESS;
}

// ---- The engine and the queue ---------------------------------------------------------------
template <class Action>
void CKsPin::RunEngine(Action&& action)
{
    std::list<Pending> finished = transfers_.Locked([&](std::list<Pending>& entries) {
        std::list<Pending> done;
        if (!engine_) {
            return done;
        }
        // lockedEntries_ is valid only while action runs, so Head and Finish must be called only
        // from the engine inside RunEngine.
        lockedEntries_ = &entries;
        action(*engine_);
        lockedEntries_ = nullptr;
        // Finished entries are moved out in queue order; unfinished ones stay.
        for (auto it = entries.begin(); it != entries.end();) {
            const auto next = std::next(it);
            if (it->finished) {
                done.splice(done.end(), entries, it);
            }
            it = next;
        }
        return done;
    });
    for (const Pending& pending : finished) {
        // Completion runs outside the lock and reports the transfer's full length.
        CIrpQueue<Pending>::Complete(pending.irp, STATUS_SUCCESS, pending.transfer.length);
    }
}

StreamTransfer* CKsPin::Head()
{
    // Returns the first unfinished transfer in queue order, or null when all are finished.
    for (Pending& pending : *lockedEntries_) {
        if (!pending.finished) {
            return &pending.transfer;
        }
    }
    return nullptr;
}

void CKsPin::Finish(StreamTransfer* transfer)
{
    for (Pending& pending : *lockedEntries_) {
        if (&pending.transfer == transfer) {
            pending.finished = true;
            return;
        }
    }
}

STDMETHODIMP_(void) CKsPin::RequestService()
{
    RunEngine([this](CStreamEngine& engine) {
        // Outside RUN, a notification only collects already finished entries.
        if (running_) {
            engine.Service();
        }
    });
}

NTSTATUS CKsPin::Transfer(PIRP irp, const KsRequest& request)
{
    const bool write = request.code == IOCTL_KS_WRITE_STREAM;
    // Writing to a capture pin or reading from a render pin is refused.
    if (write == capture_) {
        return CompleteKsRequest(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
    auto* data = static_cast<UCHAR*>(write ? const_cast<void*>(request.input) : request.output);
    const ULONG length = write ? request.inputLength : request.outputLength;
    // Lengths must be whole frames. With blockAlign_ 4, 4096 bytes pass and 4098 are refused, and
    // an empty transfer completes at once without being queued.
    if (length % blockAlign_ != 0 || (length && !data)) {
        return CompleteKsRequest(irp, STATUS_INVALID_PARAMETER, 0);
    }
    if (length == 0) {
        return CompleteKsRequest(irp, STATUS_SUCCESS, 0);
    }
    // The transfer starts with done at 0. Service is requested right after, so a running engine
    // can take the transfer at once.
    const NTSTATUS status = transfers_.Hold(Pending{irp, StreamTransfer{data, length, 0}, false});
    RequestService();
    return status;
}

// ---- Requests -------------------------------------------------------------------------------
NTSTATUS CKsPin::StateProperty(ULONG verb, void* value, ULONG* valueSize)
{
    if (*valueSize < sizeof(KSSTATE)) {
        // A zero-length GET is a size query: it gets STATUS_BUFFER_OVERFLOW, and the size reported
        // is sizeof(KSSTATE).
        const bool sizing = *valueSize == 0 && verb == KSPROPERTY_TYPE_GET;
        *valueSize = sizing ? sizeof(KSSTATE) : 0;
        return sizing ? STATUS_BUFFER_OVERFLOW : STATUS_BUFFER_TOO_SMALL;
    }
    *valueSize = sizeof(KSSTATE);
    if (verb == KSPROPERTY_TYPE_GET) {
        std::lock_guard lock(stateMutex_);
        std::memcpy(value, &state_, sizeof(state_));
        return STATUS_SUCCESS;
    }
    ULONG target;
    // The target is read as a ULONG, so an out-of-range value is refused before the cast to
    // KSSTATE.
    std::memcpy(&target, value, sizeof(target));
    if (target > KSSTATE_RUN) {
        return STATUS_INVALID_PARAMETER;
    }
    return SetState(KSSTATE(target));
}

NTSTATUS CKsPin::PositionProperty(ULONG verb, void* value, ULONG* valueSize)
{
    // Position can only be read.
    if (verb != KSPROPERTY_TYPE_GET) {
        *valueSize = 0;
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    if (*valueSize < sizeof(KSAUDIO_POSITION)) {
        const bool sizing = *valueSize == 0;
        *valueSize = sizing ? sizeof(KSAUDIO_POSITION) : 0;
        return sizing ? STATUS_BUFFER_OVERFLOW : STATUS_BUFFER_TOO_SMALL;
    }
    const KSAUDIO_POSITION position = transfers_.Locked([this](std::list<Pending>&) {
        // Both offsets are read under the queue's lock, and both are zero while there is no
        // engine.
        return engine_ ? KSAUDIO_POSITION{engine_->PlayOffset(), engine_->WriteOffset()} : KSAUDIO_POSITION{};
    });
    std::memcpy(value, &position, sizeof(position));
    *valueSize = sizeof(position);
    return STATUS_SUCCESS;
}

NTSTATUS CKsPin::Property(const KsRequest& request, ULONG* valueSize)
{
    *valueSize = request.outputLength;
    KSPROPERTY property;
    if (!request.input || request.inputLength < sizeof(property) || (request.outputLength && !request.output)) {
        *valueSize = 0;
        return STATUS_INVALID_PARAMETER;
    }
    std::memcpy(&property, request.input, sizeof(property));
    const ULONG verb = property.Flags;
    // The state property accepts only the GET and SET verbs; any other verb ends in
    // STATUS_NOT_FOUND.
    if (IsEqualGUID(property.Set, KSPROPSETID_Connection) && property.Id == KSPROPERTY_CONNECTION_STATE &&
        (verb == KSPROPERTY_TYPE_GET || verb == KSPROPERTY_TYPE_SET)) {
        return StateProperty(verb, request.output, valueSize);
    }
    if (IsEqualGUID(property.Set, KSPROPSETID_Audio) && property.Id == KSPROPERTY_AUDIO_POSITION) {
        return PositionProperty(verb, request.output, valueSize);
    }
    *valueSize = 0;
    return STATUS_NOT_FOUND;
}

STDMETHODIMP_(NTSTATUS) CKsPin::DeviceControl(PIRP irp)
{
    const KsRequest request = KsRequestOf(irp);
    switch (request.code) {
    case IOCTL_KS_PROPERTY: {
        ULONG valueSize = 0;
        const NTSTATUS status = Property(request, &valueSize);
        return CompletePropertyRequest(irp, status, valueSize);
    }
    case IOCTL_KS_WRITE_STREAM:
    case IOCTL_KS_READ_STREAM:
        // Transfer either completes the request or holds it.
        return Transfer(irp, request);
    default:
        return CompleteKsRequest(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

STDMETHODIMP_(void) CKsPin::Close()
{
    // Stopping first resets the engine and ends servicing before the stream is released.
    SetState(KSSTATE_STOP);
    ReleaseStream();
    // A cancelled transfer reports the bytes it already moved, from its CancelledInformation.
    transfers_.CancelAll();
}

STDMETHODIMP_(NTSTATUS) CKsPin::CreateChild(const UNICODE_STRING& name, IKsObject** child)
{
    // Pins have no children.
    UNREFERENCED_PARAMETER(name);
    *child = nullptr;
    return STATUS_INVALID_DEVICE_REQUEST;
}

}  // namespace portcls::detail
