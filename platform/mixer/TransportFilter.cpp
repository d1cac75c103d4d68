/*
 * Implements the mixer filter, the software-mixer store and card enumeration over the transport's
 * control connections. A TransportFilter sends property requests on one connection and batches
 * many through CallAll. It describes its pins and topology by batched queries, and any answer that
 * overflows its first buffer is asked for again alone with a larger one. It waits for node-change
 * events on a second connection and thread. TransportSoftwareMixer uses the card host's SET and
 * CHANGES requests and remembers the last generation it saw, its listener pending CHANGES on a
 * connection of its own, while TransportCards lists the host's topology interfaces and opens them
 * by index.
 */
#include "platform/mixer/TransportFilter.h"

#include "platform/mixer/LineNames.h"
#include "platform/mixer/SoftwareMixerProtocol.h"
#include "platform/mixer/ThreeDSoundQuery.h"

#include "common/ControlProtocol.h"
#include "transport/ControlClient.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace krv5mixer {

namespace {

constexpr uint32_t kEventTypeEnable = 1;  // KSEVENT_TYPE_ENABLE
// STATUS_BUFFER_OVERFLOW; as a warning status it is negative as int32_t, so it is tested for
// before negatives are treated as failure.
constexpr int32_t kStatusBufferOverflow = static_cast<int32_t>(0x80000005);
// Larger than any description of the card's filters; a filter that needs more says so.
constexpr uint32_t kFirstAnswerBytes = 4096;
// Caps how far GetBytes grows a buffer on a filter's request, so a very large reported size is not
// allocated.
constexpr uint32_t kLargestAnswerBytes = 1 << 20;
// Count keeps only interface paths that end in this text.
constexpr char kTopologySuffix[] = "\\Topology";

// Every request built here is a GET of the given property of the set.
kswire::Identifier PropertyId(const kswire::Guid& set, uint32_t id)
{
    return {set, id, kswire::KSPROPERTY_TYPE_GET};
}

kswire::PinProperty PinRequest(uint32_t id, uint32_t pin)
{
    kswire::PinProperty request{};
    request.property = PropertyId(kswire::KSPROPSETID_Pin, id);
    request.pinId = pin;
    return request;
}

// A variable-size answer: grows the buffer when the filter asks for more.
template <class Request>
int32_t GetBytes(IMixerFilter& filter, const Request& request, std::vector<uint8_t>* answer)
{
    // Each call starts from a fresh zeroed buffer of the first size, so bytes from an earlier
    // answer never remain in this one.
    answer->assign(kFirstAnswerBytes, 0);
    for (;;) {
        auto size = static_cast<uint32_t>(answer->size());
        const int32_t status = filter.Property(&request, sizeof request, answer->data(), &size);
        // Regrows only when the filter reports overflow and names a larger size within the cap;
        // e.g. a 6000-byte answer retries once with 6000 bytes, while a reported size of 4096 or
        // less, or above 1 MiB, leaves the loop with the overflow status and an empty answer.
        if (status == kStatusBufferOverflow && size > answer->size() && size <= kLargestAnswerBytes) {
            answer->assign(size, 0);
            continue;
        }
        // On success the buffer is trimmed to the returned length and never grown past it; on any
        // failure it is emptied, so callers see no stale bytes.
        answer->resize(status >= 0 ? std::min<size_t>(size, answer->size()) : 0);
        return status;
    }
}

// Variable-size answers of several requests, sent as one batch; an answer that
// outgrows its first buffer is asked for again alone. Returns each NTSTATUS.
template <class Request>
std::vector<int32_t> GetAllBytes(IMixerFilter& filter, const std::vector<Request>& requests,
                                 std::vector<std::vector<uint8_t>>* answers)
{
    // Each answer gets its own first-size buffer, and each call holds a pointer into it, so these
    // vectors must not be reallocated until the batch returns.
    answers->assign(requests.size(), std::vector<uint8_t>(kFirstAnswerBytes, 0));
    std::vector<PropertyCall> calls;
    for (size_t i = 0; i < requests.size(); ++i) {
        calls.push_back({&requests[i], sizeof(Request), (*answers)[i].data(), kFirstAnswerBytes, 0});
    }
    filter.Properties(calls);
    std::vector<int32_t> statuses;
    for (size_t i = 0; i < calls.size(); ++i) {
        std::vector<uint8_t>& answer = (*answers)[i];
        // An overflowing answer is asked for again alone through GetBytes, which regrows the
        // buffer; that status replaces the one from the batch.
        if (calls[i].status == kStatusBufferOverflow) {
            statuses.push_back(GetBytes(filter, requests[i], &answer));
            continue;
        }
        answer.resize(calls[i].status >= 0 ? std::min<size_t>(calls[i].valueSize, answer.size()) : 0);
        statuses.push_back(calls[i].status);
    }
    return statuses;
}

// A fixed-size value from a batch's answer; false (value untouched) when it failed or fell short.
template <class Value>
bool ReadFixed(int32_t status, const std::vector<uint8_t>& answer, Value* value)
{
    // A failed call, or an answer shorter than Value, leaves *value untouched, so callers can keep
    // a default.
    if (status < 0 || answer.size() < sizeof(Value)) {
        return false;
    }
    std::memcpy(value, answer.data(), sizeof(Value));
    return true;
}

template <class Request, class Value>
bool GetFixed(IMixerFilter& filter, const Request& request, Value* value)
{
    Value answer{};
    uint32_t size = sizeof answer;
    // A short answer counts as a failure even when the status is success.
    if (filter.Property(&request, sizeof request, &answer, &size) < 0 || size < sizeof answer) {
        return false;
    }
    *value = answer;
    return true;
}

// A KSMULTIPLE_ITEM answer of records of type Item.
template <class Item>
bool ReadItems(const std::vector<uint8_t>& answer, std::vector<Item>* items)
{
    kswire::MultipleItem header{};
    if (answer.size() < sizeof header) {
        return false;
    }
    std::memcpy(&header, answer.data(), sizeof header);
    // The count is checked by division against the bytes after the header, so the multiplication
    // below cannot overflow; e.g. with 32 bytes after the header and 16-byte items, any count
    // above 2 is refused.
    if (header.count > (answer.size() - sizeof header) / sizeof(Item)) {
        return false;
    }
    items->resize(header.count);
    // memcpy is skipped for zero items, where data() may be null.
    if (header.count != 0) {
        std::memcpy(items->data(), answer.data() + sizeof header, header.count * sizeof(Item));
    }
    return true;
}

// A pin's name answer: the name identifier, or a UTF-16 text (which may spell one).
void ReadPinName(const std::vector<uint8_t>& answer, FilterPin* pin)
{
    std::string text;
    // Decodes little-endian UTF-16 up to the first zero or the last whole code unit; an odd
    // trailing byte is ignored.
    for (size_t i = 0; i + 1 < answer.size(); i += 2) {
        const auto c = static_cast<char16_t>(answer[i] | answer[i + 1] << 8);
        if (c == 0) {
            break;
        }
        // Each code unit at or above 0x80 becomes '?', so a non-ASCII name keeps its length but
        // not its letters.
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    // Text that parses as a GUID becomes the pin's name identifier; any other text is kept as the
    // pin's text name.
    if (const auto guid = ParseGuid(text)) {
        pin->name = *guid;
    } else {
        pin->nameText = text;
    }
}

std::string StatusText(int32_t status)
{
    return transport::FormatStatus(status);
}

} // namespace

// Returns null when the request connection cannot be opened; the filter object is built only after
// it opens.
std::unique_ptr<TransportFilter> TransportFilter::Open(const transport::CardAddress& address,
                                                       const std::string& path, size_t cardIndex,
                                                       std::string* error)
{
    std::unique_ptr<transport::ControlClient> client = transport::ControlClient::Open(address, path, error);
    if (!client) {
        return nullptr;
    }
    return std::unique_ptr<TransportFilter>(new TransportFilter(address, path, cardIndex, std::move(client)));
}

TransportFilter::TransportFilter(const transport::CardAddress& address, std::string path, size_t cardIndex,
                                 std::unique_ptr<transport::ControlClient> client)
    : address_(address), path_(std::move(path)), cardIndex_(cardIndex), client_(std::move(client))
{
}

TransportFilter::~TransportFilter()
{
    // stopping_ is set before the event connection closes, so the event thread leaves its loop
    // even if a request completes with success at that moment.
    stopping_ = true;
    if (events_) {
        events_->Close();  // the waiting request completes cancelled
    }
    if (eventThread_.joinable()) {
        eventThread_.join();
    }
}

int32_t TransportFilter::Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize)
{
    // The reply length is handed back even when the call fails, which is how an overflow reports
    // the size it needs.
    const transport::IoStatus status =
        client_->Call(kswire::IOCTL_KS_PROPERTY, request, requestSize, value, *valueSize);
    *valueSize = status.information;
    return status.status;
}

void TransportFilter::Properties(std::vector<PropertyCall>& calls)
{
    std::vector<transport::ControlClient::BatchCall> batch;
    batch.reserve(calls.size());
    for (const PropertyCall& call : calls) {
        // Each batch entry mirrors one call in the same order, so the results map back by index
        // below.
        batch.push_back({kswire::IOCTL_KS_PROPERTY, call.request, call.requestSize, call.value, call.valueSize, {}});
    }
    client_->CallAll(batch);
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i].status = batch[i].status.status;
        calls[i].valueSize = batch[i].status.information;
    }
}

bool TransportFilter::Describe(FilterDescription* description, std::string* error)
{
    *description = {};
    uint32_t pinCount = 0;
    // The pin count is read first because the batched pin requests are built from it.
    if (!GetFixed(*this, PropertyId(kswire::KSPROPSETID_Pin, kswire::KSPROPERTY_PIN_CTYPES), &pinCount)) {
        *error = path_ + " does not tell its pins";
        return false;
    }
    // Pins are described before the topology; a failure in either returns false with the
    // description partly filled.
    return DescribePins(pinCount, description, error) && DescribeTopology(description, error);
}

// Every pin's data flow, category and name in one batch.
bool TransportFilter::DescribePins(uint32_t pinCount, FilterDescription* description, std::string* error)
{
    // Three requests per pin, in this order, so the answers for pin p start at index p * 3.
    constexpr uint32_t kAsked[] = {kswire::KSPROPERTY_PIN_DATAFLOW, kswire::KSPROPERTY_PIN_CATEGORY,
                                   kswire::KSPROPERTY_PIN_NAME};
    std::vector<kswire::PinProperty> requests;
    for (uint32_t pin = 0; pin < pinCount; ++pin) {
        for (const uint32_t id : kAsked) {
            requests.push_back(PinRequest(id, pin));
        }
    }
    std::vector<std::vector<uint8_t>> answers;
    const std::vector<int32_t> statuses = GetAllBytes(*this, requests, &answers);
    for (uint32_t pin = 0; pin < pinCount; ++pin) {
        // e.g. pin 2's data flow, category and name answers are at indexes 6, 7 and 8.
        const size_t first = pin * std::size(kAsked);
        FilterPin info;
        // A pin with no readable data flow fails the whole description; the category and name may
        // be missing.
        if (!ReadFixed(statuses[first], answers[first], &info.dataFlow)) {
            *error = path_ + " does not tell the data flow of pin " + std::to_string(pin);
            return false;
        }
        // A missing category leaves info.category at its FilterPin default.
        ReadFixed(statuses[first + 1], answers[first + 1], &info.category);
        if (statuses[first + 2] >= 0) {
            ReadPinName(answers[first + 2], &info);
        }
        description->pins.push_back(info);
    }
    return true;
}

// The node list and the connections in one batch.
bool TransportFilter::DescribeTopology(FilterDescription* description, std::string* error)
{
    const std::vector<kswire::Identifier> requests = {
        PropertyId(kswire::KSPROPSETID_Topology, kswire::KSPROPERTY_TOPOLOGY_NODES),
        PropertyId(kswire::KSPROPSETID_Topology, kswire::KSPROPERTY_TOPOLOGY_CONNECTIONS)};
    std::vector<std::vector<uint8_t>> answers;
    const std::vector<int32_t> statuses = GetAllBytes(*this, requests, &answers);
    std::vector<kswire::Guid> nodeTypes;
    if (statuses[0] < 0 || !ReadItems(answers[0], &nodeTypes)) {
        *error = path_ + " does not list its nodes (" + StatusText(statuses[0]) + ")";
        return false;
    }
    for (const kswire::Guid& type : nodeTypes) {
        // Node names are not asked for over the transport, so each node gets the null name.
        description->nodes.push_back({type, kswire::kNullGuid});
    }
    // Connections are read straight into the description as KSMULTIPLE_ITEM records.
    if (statuses[1] < 0 || !ReadItems(answers[1], &description->connections)) {
        *error = path_ + " does not list its connections (" + StatusText(statuses[1]) + ")";
        return false;
    }
    return true;
}

bool TransportFilter::Listen(NodeChangeSink sink, std::string* error)
{
    // Events use a connection of their own because the enable request stays pending until a change
    // arrives.
    events_ = transport::ControlClient::Open(address_, path_, error);
    if (!events_) {
        return false;
    }
    // A change may take any time to come: the event request waits for it.
    events_->SetCallTimeout(transport::kNoCallTimeout);
    // The thread captures this; the destructor joins it before the members are destroyed.
    eventThread_ = std::thread([this, sink = std::move(sink)] { WaitForEvents(sink); });
    return true;
}

// One enable request waits at a time; the filter keeps what comes in between, so
// no change is lost. Ends when the connection closes or the filter refuses.
void TransportFilter::WaitForEvents(NodeChangeSink sink)
{
    const kswire::Identifier enable = {kswire::KSEVENTSETID_AudioControlChange, kswire::KSEVENT_CONTROL_CHANGE,
                                       kEventTypeEnable};
    // One enable request is sent per pass, and each reply carries one change record.
    while (!stopping_) {
        kswire::EventRecord record{};
        const transport::IoStatus status =
            events_->Call(kswire::IOCTL_KS_ENABLE_EVENT, &enable, sizeof enable, &record, sizeof record);
        // A failed or short reply ends the thread; this includes the cancellation caused by the
        // destructor's Close.
        if (!status.Succeeded() || status.information < sizeof record) {
            return;
        }
        // Events for the filter itself carry the filter node id and are not passed on.
        if (record.nodeId != kswire::kFilterNode) {
            sink(record.nodeId);
        }
    }
}

bool TransportFilter::ReadThreeDSound(bool* on, std::string* error)
{
    // The control device is opened on the same card host, on a connection that lives only for this
    // query.
    const std::string controlPath = std::string("\\\\.\\") + krv5::kControlDeviceName;
    std::unique_ptr<transport::ControlClient> control = transport::ControlClient::Open(address_, controlPath, error);
    if (!control) {
        return false;
    }
    // The lambda captures control by reference; it is used only inside this function, while
    // control is alive.
    const ControlDeviceCall call = [&control](uint32_t code, const void* input, uint32_t inputLength, void* output,
                                              uint32_t outputLength, uint32_t* returned) {
        const transport::IoStatus status = control->Call(code, input, inputLength, output, outputLength);
        *returned = status.information;
        return status.status;
    };
    return QueryThreeDSound(call, cardIndex_, on, error);
}

std::unique_ptr<ISoftwareMixer> TransportFilter::OpenSoftwareMixer(std::string* error)
{
    return TransportSoftwareMixer::Open(address_, cardIndex_, error);
}

std::unique_ptr<TransportSoftwareMixer> TransportSoftwareMixer::Open(const transport::CardAddress& address,
                                                                     size_t cardIndex, std::string* error)
{
    std::unique_ptr<transport::ControlClient> client =
        transport::ControlClient::Open(address, kSoftwareMixerPath, error);
    if (!client) {
        return nullptr;
    }
    return std::unique_ptr<TransportSoftwareMixer>(new TransportSoftwareMixer(address, cardIndex, std::move(client)));
}

TransportSoftwareMixer::TransportSoftwareMixer(const transport::CardAddress& address, size_t cardIndex,
                                               std::unique_ptr<transport::ControlClient> client)
    : address_(address), card_(static_cast<uint32_t>(cardIndex)), client_(std::move(client))
{
}

TransportSoftwareMixer::~TransportSoftwareMixer()
{
    stopping_ = true;
    if (events_) {
        events_->Close();  // the waiting request completes cancelled
    }
    if (eventThread_.joinable()) {
        eventThread_.join();
    }
}

int32_t TransportSoftwareMixer::Changes(transport::ControlClient& client, bool wait,
                                        std::vector<KeptValue>* values)
{
    // since_ makes each call ask only for values stored after the last answer; it starts at 0,
    // which asks for all of them.
    const SoftwareMixerWait request{card_, wait ? 1u : 0u, since_};
    // The reply record is 1424 bytes, so it is allocated rather than placed on the stack.
    auto answer = std::make_unique<SoftwareMixerChanges>();
    const transport::IoStatus status =
        client.Call(IOCTL_SOFTWARE_MIXER_CHANGES, &request, sizeof request, answer.get(), sizeof *answer);
    // values is cleared before any check, so a failed call returns an empty list.
    values->clear();
    if (!status.Succeeded()) {
        return status.status;
    }
    // A short reply, or a count beyond the record's 16 slots, is refused rather than read past the
    // array.
    if (status.information < sizeof *answer || answer->count > kSoftwareMixerMaxValues) {
        return transport::kStatusInvalidParameter;
    }
    for (uint32_t i = 0; i < answer->count; ++i) {
        const SoftwareMixerValue& value = answer->values[i];
        // A channel count above two is cut to two; strnlen stops the name at the end of the field
        // even when it has no terminating zero.
        const size_t count = std::min<size_t>(value.count, kSoftwareMixerMaxChannels);
        values->push_back({std::string(value.name, strnlen(value.name, sizeof value.name)),
                           std::vector<uint32_t>(value.values, value.values + count), value.generation});
    }
    // since_ moves to the store's newest generation only after a good reply, so after a failed
    // call the next call asks the same question again.
    since_ = answer->generation;
    return status.status;
}

bool TransportSoftwareMixer::Load(std::vector<KeptValue>* values, std::string* error)
{
    // Load reads without waiting and also advances since_, so a listener started after it reports
    // only values stored later.
    const int32_t status = Changes(*client_, false, values);
    if (status < 0) {
        *error = "the card host keeps no software mixer (" + StatusText(status) + ")";
        return false;
    }
    return true;
}

bool TransportSoftwareMixer::Store(KeptValue* value)
{
    SoftwareMixerValue record{};
    // The name must leave room for the terminating zero (at most 63 characters), and one or two
    // values are required.
    if (value->name.size() >= sizeof record.name || value->values.empty() ||
        value->values.size() > kSoftwareMixerMaxChannels) {
        return false;
    }
    record.card = card_;
    // record was zeroed, so the copied name is always terminated.
    value->name.copy(record.name, sizeof record.name - 1);
    record.count = static_cast<uint32_t>(value->values.size());
    std::copy(value->values.begin(), value->values.end(), record.values);
    uint64_t generation = 0;
    const transport::IoStatus status =
        client_->Call(IOCTL_SOFTWARE_MIXER_SET, &record, sizeof record, &generation, sizeof generation);
    if (!status.Succeeded() || status.information < sizeof generation) {
        return false;
    }
    // The generation comes from the card host and orders this change among the stores made by
    // every process.
    value->generation = generation;
    return true;
}

bool TransportSoftwareMixer::Listen(KeptChangeSink sink, std::string* error)
{
    // Listening uses a connection of its own, because the CHANGES request on it stays pending.
    events_ = transport::ControlClient::Open(address_, kSoftwareMixerPath, error);
    if (!events_) {
        return false;
    }
    eventThread_ = std::thread([this, sink = std::move(sink)] { WaitForChanges(sink); });
    return true;
}

// Ends when the connection closes or the store refuses.
void TransportSoftwareMixer::WaitForChanges(KeptChangeSink sink)
{
    std::vector<KeptValue> values;
    while (!stopping_) {
        // Each pass waits for values newer than since_, gives every one to the sink, then waits
        // again from the updated since_.
        if (Changes(*events_, true, &values) < 0) {
            return;
        }
        for (const KeptValue& value : values) {
            sink(value);
        }
    }
}

bool TransportCards::Count(size_t* count, std::string* error)
{
    std::vector<std::string> paths;
    // Interfaces are listed afresh on each Count, and the indexes Open takes refer to the latest
    // list.
    if (!transport::ControlClient::ListInterfaces(address_, kswire::KSCATEGORY_TOPOLOGY, &paths, error)) {
        return false;
    }
    paths_.clear();
    for (const std::string& path : paths) {
        // A suffix match; sizeof counts the terminating zero, hence the - 1, so a path whose last
        // nine characters are backslash and Topology matches.
        if (path.size() >= sizeof kTopologySuffix - 1 &&
            path.compare(path.size() - (sizeof kTopologySuffix - 1), std::string::npos, kTopologySuffix) == 0) {
            paths_.push_back(path);
        }
    }
    *count = paths_.size();
    return true;
}

std::unique_ptr<IMixerFilter> TransportCards::Open(size_t index, std::string* error)
{
    // Count must run first; before it paths_ is empty and every index is refused.
    if (index >= paths_.size()) {
        *error = "the card host has no topology filter " + std::to_string(index);
        return nullptr;
    }
    // The filter's index is passed as its card index, which relies on filters and cards being
    // listed in the same order.
    return TransportFilter::Open(address_, paths_[index], index, error);
}

} // namespace krv5mixer
