/*
 * Binds the mixer model to a mixer interface, a notification window and a message sink. Open
 * creates the window if needed, drops any earlier device and tables, and picks the first device
 * whose name and ids match. It opens that device with the window's handle, then walks every
 * destination and each of its sources, reading the line and building one record per control; each
 * record's detail headers point at its own buffers. The accessors index those tables, and
 * ReadControl, WriteControl and ReadListText move a record's buffers to and from the open handle.
 * The observer overrides start the meter timer with the first watched meter and stop it with the
 * last. handle_ and open_ gate every device call.
 */
#include "mixer/model/WssMixer.h"

#include <cstring>
#include <string>
#include <utility>

namespace krv5model {

namespace {

// The destination or source line the device itself marks as not there.
bool IsNotAvailable(const MIXERLINEA& line)
{
    // The comparison is bounded by the field's size: a short name of exactly "NA" matches, while
    // "NAME" does not.
    return std::strncmp(line.szShortName, "NA", sizeof line.szShortName) == 0;
}

} // namespace

CWssMixer::CWssMixer(std::unique_ptr<IMixerInterface> mixer, std::unique_ptr<INotificationWindow> window,
                     std::unique_ptr<IMessageSink> messages)
    : mixer_(std::move(mixer)), window_(std::move(window)), messages_(std::move(messages))
{
}

CWssMixer::~CWssMixer()
{
    // Stops the meter timer before closing the device.
    if (timerId_ != 0) {
        window_->StopTimer(timerId_);
    }
    CloseDevice();
}

void CWssMixer::CloseDevice()
{
    // Does nothing when no device is open. Otherwise it closes the device and resets handle_, so
    // later calls see no device.
    if (open_) {
        mixer_->Close(handle_);
        open_ = false;
        handle_ = 0;
    }
}

bool CWssMixer::FindDevice(const char* deviceName, uint16_t manufacturerId, uint16_t productId, uint32_t* device)
{
    const uint32_t count = mixer_->GetNumDevs();
    for (uint32_t i = 0; i < count; ++i) {
        // Caps are read into the model's own caps, so after a match they stay there, and Open
        // reads cDestinations from them.
        MIXERCAPSA& caps = MutableCaps();
        caps = MIXERCAPSA{};
        if (mixer_->GetDevCaps(i, &caps) != kMixerOk) {
            continue;
        }
        // Names match byte for byte: "vantrel wave" is not "Vantrel Wave".
        const bool nameMatches =
            !deviceName || std::strncmp(deviceName, caps.szPname, sizeof caps.szPname) == 0;
        // A null name, a zero manufacturer id or a zero product id each match any device. The
        // first device that matches all three wins.
        if (nameMatches && (manufacturerId == 0 || manufacturerId == caps.wMid) &&
            (productId == 0 || productId == caps.wPid)) {
            *device = i;
            return true;
        }
    }
    return false;
}

bool CWssMixer::Open(const char* deviceName, uint16_t manufacturerId, uint16_t productId)
{
    // A window that cannot be created is only reported; the device is then opened with a window
    // handle of 0.
    if (!window_->Exists() && !window_->Create(this)) {
        messages_->Show("Error creating Callback Window Handle", MessageIcon::None);
    }
    // Any earlier device and its tables are dropped before the search, so a failed Open leaves the
    // model closed and empty.
    CloseDevice();
    ClearTables();
    uint32_t device = 0;
    if (mixer_->GetNumDevs() == 0 || !FindDevice(deviceName, manufacturerId, productId, &device)) {
        return false;  // the caller reports a device it cannot find
    }
    if (mixer_->Open(device, window_->Exists() ? window_->Handle() : 0, &handle_) != kMixerOk) {
        handle_ = 0;
        messages_->Show(std::string("The specified audio mixer device could not be opened:\n\n\t") +
                            (deviceName ? deviceName : "") + "\n",
                        MessageIcon::Stop);
        return false;
    }
    open_ = true;

    std::vector<MixerDestinationRecord>& destinations = Destinations();
    // One record is made per destination the caps report. A destination the device will not
    // describe stays in place with no controls and no sources.
    destinations.resize(Caps().cDestinations);
    for (uint32_t d = 0; d < destinations.size(); ++d) {
        MixerDestinationRecord& destination = destinations[d];
        if (!ReadLine(destination.line, d, 0, kGetLineInfoDestination)) {
            continue;
        }
        EnterLine(destination);
        EnumerateControls(destination);
        // Sources are sized only for a destination that was read and is available, so a hidden or
        // unreadable destination has none.
        destination.sources.resize(destination.line.cConnections);
        for (uint32_t s = 0; s < destination.sources.size(); ++s) {
            MixerLineRecord& source = destination.sources[s];
            if (ReadLine(source.line, d, s, kGetLineInfoSource)) {
                EnterLine(source);
                EnumerateControls(source);
            }
        }
    }
    return true;
}

bool CWssMixer::ReadLine(MIXERLINEA& line, uint32_t destination, uint32_t source, uint32_t query)
{
    line.cbStruct = sizeof line;
    line.dwDestination = destination;
    line.dwSource = source;
    // On failure the line is cleared except for its size and numbers, so it reports no controls
    // and no connections.
    if (mixer_->GetLineInfo(handle_, &line, query) != kMixerOk) {
        // A line the device would not describe has no controls and no sources.
        line = MIXERLINEA{};
        line.cbStruct = sizeof line;
        line.dwDestination = destination;
        line.dwSource = source;
        return false;
    }
    // An "NA" line keeps its description but is marked hidden with no controls, and returning
    // false keeps Open from entering it.
    if (IsNotAvailable(line)) {
        line.cControls = 0;
        line.dwUser |= kLineHidden;
        return false;
    }
    return true;
}

void CWssMixer::EnumerateControls(MixerLineRecord& line)
{
    const uint32_t n = line.line.cControls;
    if (n == 0) {
        return;
    }
    // One request fetches all of the line's controls into a zeroed array.
    std::vector<MIXERCONTROLA> controls(n, MIXERCONTROLA{});
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = line.line.dwLineID;
    request.cControls = n;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = controls.data();
    if (mixer_->GetLineControls(handle_, &request, kGetLineControlsAll) != kMixerOk) {
        controls.assign(n, MIXERCONTROLA{});  // type 0 throughout: none enters the table
    }
    line.controls.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        MixerControlRecord& record = line.controls[i];
        record.info = controls[i];
        // Type 0 marks a control that was not fetched; its record stays with zeroed info.
        if (record.info.dwControlType == 0) {
            continue;
        }
        EnterControl(record);
        SetUpRecord(record, line.line);
        // An empty value buffer means a kind the model does not read, so nothing is fetched for
        // that control.
        if (!record.valueBuffer.empty()) {
            // A control that cannot be read keeps zero values.
            ReadControl(record);
            ReadListText(record);
        }
    }
}

void CWssMixer::SetUpRecord(MixerControlRecord& record, const MIXERLINEA& line)
{
    const MIXERCONTROLA& info = record.info;
    // Example: on a stereo line (2 channels), a non-uniform control with 4 multiple items gets
    // count 8. Made uniform, it gets 4. A uniform control with a single value gets 1.
    const uint32_t channels = (info.fdwControl & kControlUniform) ? 1 : line.cChannels;
    const uint32_t items = (info.fdwControl & kControlMultiple) ? info.cMultipleItems : 0;
    record.count = items != 0 ? channels * items : channels;
    record.kind = ValueKindOf(info.dwControlType);
    record.values.cbStruct = sizeof record.values;
    record.values.dwControlID = info.dwControlID;
    record.values.cChannels = channels;
    record.values.cMultipleItems = items;
    // Even a control of no kind gets its detail header. It gets no buffer, though, so its reads
    // and writes are refused.
    if (record.kind == kKindNone) {
        return;
    }
    record.valueBuffer.assign(record.count, 0);
    record.values.cbDetails = sizeof(uint32_t);
    // paDetails points into valueBuffer, so the buffer must not be reassigned or resized
    // afterwards without setting the pointer again.
    record.values.paDetails = record.valueBuffer.data();
    if ((record.kind & kKindListText) != 0) {
        record.textBuffer.assign(record.count, MIXERCONTROLDETAILS_LISTTEXTA{});
        // The text header copies the value header's control id and counts, then swaps in the
        // 72-byte entry size and its own buffer.
        record.texts = record.values;
        record.texts.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
        record.texts.paDetails = record.textBuffer.data();
    }
}

uint32_t CWssMixer::GetDestinationCount() const
{
    // After Open this equals Destinations().size(), because Open sizes the table from the same
    // caps.
    return Caps().cDestinations;
}

const char* CWssMixer::GetDestinationName(uint32_t destination) const
{
    return destination < Destinations().size() ? Destinations()[destination].line.szName : "";
}

uint32_t CWssMixer::GetSourceCount(uint32_t destination) const
{
    return destination < Destinations().size() ? static_cast<uint32_t>(Destinations()[destination].sources.size())
                                               : 0;
}

bool CWssMixer::GetDestinationLine(uint32_t destination, MixerDestinationRecord** line)
{
    if (destination >= Destinations().size()) {
        return false;
    }
    *line = &Destinations()[destination];
    return true;
}

bool CWssMixer::GetLine(uint32_t destination, int source, MixerLineRecord** line)
{
    MixerDestinationRecord* record = nullptr;
    if (!GetDestinationLine(destination, &record)) {
        return false;
    }
    // A negative source stands for the destination line itself: GetLine(1, -1, ...) yields
    // destination 1.
    if (source < 0) {
        *line = record;
        return true;
    }
    if (static_cast<size_t>(source) >= record->sources.size()) {
        return false;
    }
    *line = &record->sources[static_cast<size_t>(source)];
    return true;
}

bool CWssMixer::GetDestinationControl(uint32_t destination, uint32_t control, MixerControlRecord** record)
{
    // Source -1 selects the destination's own controls.
    return GetLineControl(destination, -1, control, record);
}

bool CWssMixer::GetLineControl(uint32_t destination, int source, uint32_t control, MixerControlRecord** record)
{
    MixerLineRecord* line = nullptr;
    if (!GetLine(destination, source, &line) || control >= line->controls.size()) {
        return false;
    }
    *record = &line->controls[control];
    return true;
}

bool CWssMixer::WriteControl(MixerControlRecord& record)
{
    // False when no device is open or the control is of no kind; otherwise the device's result
    // decides.
    return open_ && !record.valueBuffer.empty() &&
           mixer_->SetControlDetails(handle_, &record.values, kDetailsValue) == kMixerOk;
}

bool CWssMixer::ReadControl(MixerControlRecord& record)
{
    return open_ && !record.valueBuffer.empty() &&
           mixer_->GetControlDetails(handle_, &record.values, kDetailsValue) == kMixerOk;
}

bool CWssMixer::ReadListText(MixerControlRecord& record)
{
    // Only list-text controls have a text buffer, so only they are read here.
    return open_ && !record.textBuffer.empty() &&
           mixer_->GetControlDetails(handle_, &record.texts, kDetailsListText) == kMixerOk;
}

bool CWssMixer::AddObserver(uint32_t controlId, IMixerObserver* observer)
{
    const bool added = CMixerModel::AddObserver(controlId, observer);
    // A failed StartTimer leaves timerId_ at 0, so the next AddObserver tries again.
    if (timerId_ == 0 && !MeterObservers().empty() && window_->StartTimer(kMeterTimerId, kMeterPeriodMs)) {
        timerId_ = kMeterTimerId;
    }
    return added;
}

bool CWssMixer::RemoveObserver(uint32_t controlId, IMixerObserver* observer)
{
    const bool removed = CMixerModel::RemoveObserver(controlId, observer);
    // The timer stops only once no meter observer is left; removing other observers leaves it
    // running.
    if (timerId_ != 0 && MeterObservers().empty()) {
        window_->StopTimer(timerId_);
        timerId_ = 0;
    }
    return removed;
}

bool CWssMixer::OnMixerControlChange(MixerHandle handle, uint32_t controlId)
{
    // Notices for another handle, or arriving after the device has closed, are ignored and
    // reported as not handled.
    if (!open_ || handle != handle_) {
        return false;
    }
    NotifyObservers(controlId, 0);
    return true;
}

void CWssMixer::OnMeterTimer()
{
    PollMeters();
}

} // namespace krv5model
