/*
 * Answers KS pin and topology property gets for a port's filter directly from the miniport's
 * PCFILTER_DESCRIPTOR, and also provides pin lookup and a format check for other callers.
 * AnswerFilterDescriptionProperty validates the KSPROPERTY, rejects anything other than a plain
 * get, and routes the request to PinProperty or TopologyProperty. Every answer ends in Reply,
 * which applies the size-query, too-small and copy rules. MultipleItem builds the KSMULTIPLE_ITEM
 * lists. Data intersection walks the client's ranges against the pin's own ranges: the miniport
 * decides first, and DefaultIntersection is the fallback for audio ranges when the miniport
 * reports STATUS_NOT_IMPLEMENTED.
 */
#include "platform/portcls/src/FilterProperties.h"

#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace portcls::detail {

namespace {

constexpr ULONG kQuadAlign = 8;

// Rounds up to the next multiple of 8 by adding 7 and clearing the low three bits: 20 becomes 24,
// while 24 stays 24.
ULONG QuadAligned(ULONG offset) { return (offset + kQuadAlign - 1) & ~(kQuadAlign - 1); }

// Hands a finished answer to the caller by the size rules of property requests.
NTSTATUS Reply(const void* data, ULONG size, void* value, ULONG* valueSize)
{
    // A zero-sized buffer is a size query: the caller gets the needed byte count and
    // STATUS_BUFFER_OVERFLOW, and nothing is copied.
    if (*valueSize == 0) {
        *valueSize = size;
        return STATUS_BUFFER_OVERFLOW;
    }
    // A buffer that is non-empty but short gets nothing, and its size is reported as 0.
    if (*valueSize < size) {
        *valueSize = 0;
        return STATUS_BUFFER_TOO_SMALL;
    }
    // The copy only happens once the buffer is known to hold all size bytes.
    std::memcpy(value, data, size);
    *valueSize = size;
    return STATUS_SUCCESS;
}

template <class T>
NTSTATUS ReplyValue(const T& data, void* value, ULONG* valueSize)
{
    return Reply(&data, sizeof(data), value, valueSize);
}

// KSMULTIPLE_ITEM, then the items, each starting on an 8-byte boundary when aligned.
class MultipleItem {
public:
    // For example, the first aligned item goes at offset 8, right after the 8-byte header. A
    // 20-byte range placed there ends at 28, so the next aligned item starts at 32.
    void Add(const void* item, ULONG size, bool aligned)
    {
        const ULONG offset = aligned ? QuadAligned(static_cast<ULONG>(bytes_.size())) : ULONG(bytes_.size());
        bytes_.resize(offset + size);
        std::memcpy(bytes_.data() + offset, item, size);
        ++count_;
    }

    NTSTATUS Reply(void* value, ULONG* valueSize)
    {
        // Size counts the header itself as well as every item and padding byte. Count is the
        // number of Add calls.
        const KSMULTIPLE_ITEM header{static_cast<ULONG>(bytes_.size()), count_};
        // The header is written over the zeroed bytes reserved at the front only now, when the
        // final size is known.
        std::memcpy(bytes_.data(), &header, sizeof(header));
        return detail::Reply(bytes_.data(), header.Size, value, valueSize);
    }

private:
    // Starts with header-sized zero bytes so that item offsets already include the header.
    std::vector<UCHAR> bytes_ = std::vector<UCHAR>(sizeof(KSMULTIPLE_ITEM));
    ULONG count_ = 0;
};

bool Wildcard(const GUID& guid) { return IsEqualGUID(guid, GUID_NULL); }

// GUID_NULL on either side acts as a wildcard, so a null MajorFormat matches any major format.
bool GuidsMatch(const GUID& a, const GUID& b) { return Wildcard(a) || Wildcard(b) || IsEqualGUID(a, b); }

bool RangesCompatible(const KSDATARANGE& a, const KSDATARANGE& b)
{
    return GuidsMatch(a.MajorFormat, b.MajorFormat) && GuidsMatch(a.SubFormat, b.SubFormat) &&
           GuidsMatch(a.Specifier, b.Specifier);
}

bool IsAudioRange(const KSDATARANGE& range)
{
    // Only a range with the WAVEFORMATEX specifier that is large enough to hold the audio limits
    // is read as KSDATARANGE_AUDIO.
    return range.FormatSize >= sizeof(KSDATARANGE_AUDIO) &&
           IsEqualGUID(range.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX);
}

// The port's own proposal for two audio ranges: the most each allows.
NTSTATUS DefaultIntersection(const KSDATARANGE& client, const KSDATARANGE& own, void* value, ULONG* valueSize)
{
    if (!IsAudioRange(client) || !IsAudioRange(own)) {
        return STATUS_NO_MATCH;
    }
    const auto& a = reinterpret_cast<const KSDATARANGE_AUDIO&>(client);
    const auto& b = reinterpret_cast<const KSDATARANGE_AUDIO&>(own);
    // Takes the smaller maximum of each limit. For example, a client allowing 8 channels, 32 bits
    // and 192000 Hz against an own range allowing 2, 16 and 48000 gives 2 channels, 16 bits and
    // 48000 Hz. With both minima at 8 bits and 8000 Hz, that passes the checks below.
    const ULONG channels = std::min(a.MaximumChannels, b.MaximumChannels);
    const ULONG bits = std::min(a.MaximumBitsPerSample, b.MaximumBitsPerSample);
    const ULONG rate = std::min(a.MaximumSampleFrequency, b.MaximumSampleFrequency);
    // Bits must be a whole number of bytes so that nBlockAlign below is exact.
    if (channels == 0 || bits < std::max(a.MinimumBitsPerSample, b.MinimumBitsPerSample) ||
        rate < std::max(a.MinimumSampleFrequency, b.MinimumSampleFrequency) || bits % 8 != 0) {
        return STATUS_NO_MATCH;
    }
    KSDATAFORMAT_WAVEFORMATEX format{};
    // The header comes from the port's own range, but its size and flags are reset to those of a
    // single WAVEFORMATEX format.
    format.DataFormat = own;
    format.DataFormat.FormatSize = sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
    format.DataFormat.Flags = 0;
    format.DataFormat.Reserved = 0;
    // An own range with a wildcard subformat takes on the client's subformat.
    if (Wildcard(format.DataFormat.SubFormat)) {
        format.DataFormat.SubFormat = client.SubFormat;
    }
    WAVEFORMATEX& wave = format.WaveFormatEx;
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<USHORT>(channels);
    wave.nSamplesPerSec = rate;
    wave.wBitsPerSample = static_cast<USHORT>(bits);
    // Continuing the example: 2 channels times 16 bits over 8 gives a block of 4 bytes, and 48000
    // Hz times 4 gives 192000 bytes per second.
    wave.nBlockAlign = static_cast<USHORT>(channels * bits / 8);
    wave.nAvgBytesPerSec = rate * wave.nBlockAlign;
    wave.cbSize = 0;
    format.DataFormat.SampleSize = wave.nBlockAlign;
    return Reply(&format, format.DataFormat.FormatSize, value, valueSize);
}

std::vector<const KSDATARANGE*> PinRanges(const KSPIN_DESCRIPTOR& pin)
{
    std::vector<const KSDATARANGE*> ranges;
    // A null range array, or null entries inside it, are skipped rather than read.
    for (ULONG i = 0; pin.DataRanges && i < pin.DataRangesCount; ++i) {
        if (pin.DataRanges[i]) {
            ranges.push_back(pin.DataRanges[i]);
        }
    }
    return ranges;
}

// The client's ranges after a KSP_PIN: a KSMULTIPLE_ITEM of 8-byte aligned ranges.
bool ParseClientRanges(const UCHAR* data, ULONG size, std::vector<std::vector<UCHAR>>* ranges)
{
    KSMULTIPLE_ITEM header;
    if (size < sizeof(header)) {
        return false;
    }
    std::memcpy(&header, data, sizeof(header));
    // The declared total must cover at least the header and must not exceed the bytes actually
    // supplied.
    if (header.Size < sizeof(header) || header.Size > size) {
        return false;
    }
    ULONG offset = sizeof(header);
    for (ULONG i = 0; i < header.Count; ++i) {
        offset = QuadAligned(offset);
        KSDATARANGE range;
        // Each range must start within the declared total and leave room for at least a
        // KSDATARANGE header there.
        if (offset > header.Size || header.Size - offset < sizeof(range)) {
            return false;
        }
        std::memcpy(&range, data + offset, sizeof(range));
        // Each range's own FormatSize must fit inside what remains of the declared total.
        if (range.FormatSize < sizeof(range) || range.FormatSize > header.Size - offset) {
            return false;
        }
        // Copied to 8-byte aligned storage for the miniport.
        std::vector<UCHAR> copy(QuadAligned(range.FormatSize) + sizeof(KSDATARANGE_AUDIO), 0);
        // Bytes past FormatSize stay zero, and the copy is padded by a full KSDATARANGE_AUDIO, so
        // a reader of that layout stays inside the copy even when the client's range is shorter.
        std::memcpy(copy.data(), data + offset, range.FormatSize);
        ranges->push_back(std::move(copy));
        offset += range.FormatSize;
    }
    return true;
}

NTSTATUS Intersect(const FilterState& filter, ULONG pinId, const KSPIN_DESCRIPTOR& pin, const UCHAR* data,
                   ULONG size, void* value, ULONG* valueSize)
{
    std::vector<std::vector<UCHAR>> clientRanges;
    if (!ParseClientRanges(data, size, &clientRanges)) {
        return STATUS_INVALID_PARAMETER;
    }
    PMINIPORT miniport = filter.miniport;
    // The caller's buffer size is kept, because a fallback attempt overwrites *valueSize and each
    // new pair must start from the full buffer.
    const ULONG bufferSize = *valueSize;
    for (std::vector<UCHAR>& storage : clientRanges) {
        auto* client = reinterpret_cast<PKSDATARANGE>(storage.data());
        // Client ranges are tried in order, each against the pin's ranges in order. The first
        // compatible pair whose answer is neither STATUS_NO_MATCH nor STATUS_NOT_SUPPORTED decides
        // the result.
        for (const KSDATARANGE* own : PinRanges(pin)) {
            if (!RangesCompatible(*client, *own)) {
                continue;
            }
            ULONG resultSize = 0;
            *valueSize = bufferSize;
            // With a zero-sized buffer, the miniport is given a null buffer instead of the
            // caller's pointer.
            NTSTATUS status = miniport->DataRangeIntersection(pinId, client, const_cast<PKSDATARANGE>(own),
                                                              bufferSize, bufferSize ? value : nullptr,
                                                              &resultSize);
            if (status == STATUS_NOT_IMPLEMENTED) {
                // For example, on a size query the fallback returns STATUS_BUFFER_OVERFLOW with
                // the needed bytes in *valueSize. That status fails NT_SUCCESS, so it is returned
                // below with those bytes.
                status = DefaultIntersection(*client, *own, value, valueSize);
                resultSize = *valueSize;
            }
            if (status == STATUS_NO_MATCH || status == STATUS_NOT_SUPPORTED) {
                continue;
            }
            *valueSize = status == STATUS_BUFFER_TOO_SMALL ? 0 : resultSize;
            if (NT_SUCCESS(status) && resultSize > bufferSize) {
                // A miniport that claims more than the buffer held produced nothing usable.
                *valueSize = 0;
                return STATUS_BUFFER_TOO_SMALL;
            }
            return status;
        }
    }
    *valueSize = 0;
    // Reached when there are no compatible pairs, or every pair declined.
    return STATUS_NO_MATCH;
}

NTSTATUS DataRanges(const KSPIN_DESCRIPTOR& pin, void* value, ULONG* valueSize)
{
    MultipleItem answer;
    for (const KSDATARANGE* range : PinRanges(pin)) {
        // Each range is copied with its full FormatSize and starts on an 8-byte boundary, as the
        // multiple-item layout requires.
        answer.Add(range, range->FormatSize, true);
    }
    return answer.Reply(value, valueSize);
}

// "{185FEDE3-9905-11D1-95A9-00C04FB925D3}", as media categories are keyed.
std::u16string GuidKeyName(const GUID& guid)
{
    // Thirty-eight characters of braces, digits and dashes, plus the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return kernel::ToU16(text);
}

// The display name registered for the pin's name (or else its category) under
// the media categories, as the platform looks it up: a terminated string.
NTSTATUS PinName(const KSPIN_DESCRIPTOR& pin, void* value, ULONG* valueSize)
{
    constexpr std::u16string_view kMediaCategories =
        u"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\MediaCategories\\";
    // The pin's Name GUID is tried before its Category GUID. A null GUID, or one without a usable
    // REG_SZ value, moves on to the next.
    for (const GUID* guid : {pin.Name, pin.Category}) {
        if (!guid) {
            continue;
        }
        const std::optional<kernel::RegistryValue> name =
            kernel::Registry::QueryValue(std::u16string(kMediaCategories) + GuidKeyName(*guid), u"Name");
        if (!name || name->type != REG_SZ || name->data.size() < sizeof(WCHAR)) {
            continue;
        }
        std::u16string text(name->data.size() / sizeof(WCHAR), u'\0');
        std::memcpy(text.data(), name->data.data(), text.size() * sizeof(WCHAR));
        // Cuts the text at its first NUL, so any trailing terminators or padding in the registry
        // data are dropped.
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        // The reply includes one terminator. For example, "Line In" (7 characters) produces 16
        // bytes.
        return Reply(text.c_str(), static_cast<ULONG>((text.size() + 1) * sizeof(WCHAR)), value, valueSize);
    }
    *valueSize = 0;
    return STATUS_NOT_FOUND;
}

NTSTATUS PinProperty(const FilterState& filter, ULONG id, const UCHAR* request, ULONG requestSize, void* value,
                     ULONG* valueSize)
{
    const PCFILTER_DESCRIPTOR& description = filter.description;
    // The pin count needs no KSP_PIN, so it is answered before the request is checked for one.
    if (id == KSPROPERTY_PIN_CTYPES) {
        return ReplyValue(description.PinCount, value, valueSize);
    }
    KSP_PIN pinRequest;
    if (requestSize < sizeof(pinRequest)) {
        return STATUS_INVALID_PARAMETER;
    }
    std::memcpy(&pinRequest, request, sizeof(pinRequest));
    // Every other pin property needs a KSP_PIN naming a pin that exists in the description.
    const PCPIN_DESCRIPTOR* pcPin = FindPin(description, pinRequest.PinId);
    if (!pcPin) {
        return STATUS_INVALID_PARAMETER;
    }
    const KSPIN_DESCRIPTOR& pin = pcPin->KsPinDescriptor;
    switch (id) {
    case KSPROPERTY_PIN_CINSTANCES:
        // PossibleCount is the descriptor's per-filter maximum, and CurrentCount is the number of
        // pins of this id open on this filter.
        return ReplyValue(KSPIN_CINSTANCES{pcPin->MaxFilterInstanceCount, filter.pins.Count(pinRequest.PinId)},
                          value, valueSize);
    case KSPROPERTY_PIN_DATAFLOW:
        return ReplyValue(pin.DataFlow, value, valueSize);
    case KSPROPERTY_PIN_DATARANGES:
        return DataRanges(pin, value, valueSize);
    case KSPROPERTY_PIN_DATAINTERSECTION:
        // The client's ranges follow the KSP_PIN in the request.
        return Intersect(filter, pinRequest.PinId, pin, request + sizeof(pinRequest),
                         requestSize - sizeof(pinRequest), value, valueSize);
    case KSPROPERTY_PIN_COMMUNICATION:
        return ReplyValue(pin.Communication, value, valueSize);
    case KSPROPERTY_PIN_CATEGORY:
        if (!pin.Category) {
            return STATUS_NOT_FOUND;
        }
        return ReplyValue(*pin.Category, value, valueSize);
    case KSPROPERTY_PIN_NAME:
        return PinName(pin, value, valueSize);
    default:
        return STATUS_NOT_FOUND;
    }
}

NTSTATUS TopologyProperty(const PCFILTER_DESCRIPTOR& description, ULONG id, void* value, ULONG* valueSize)
{
    MultipleItem answer;
    switch (id) {
    case KSPROPERTY_TOPOLOGY_CATEGORIES:
        for (ULONG i = 0; description.Categories && i < description.CategoryCount; ++i) {
            answer.Add(&description.Categories[i], sizeof(GUID), false);
        }
        break;
    case KSPROPERTY_TOPOLOGY_NODES: {
        // A nonzero NodeSize lets the miniport use larger node descriptors; the stride skips
        // whatever follows each PCNODE_DESCRIPTOR.
        const ULONG stride = description.NodeSize ? description.NodeSize : sizeof(PCNODE_DESCRIPTOR);
        for (ULONG i = 0; description.Nodes && i < description.NodeCount; ++i) {
            const auto* node = reinterpret_cast<const PCNODE_DESCRIPTOR*>(
                reinterpret_cast<const UCHAR*>(description.Nodes) + i * stride);
            // A node without a Type is listed as GUID_NULL, so the node indices of later entries
            // still line up.
            const GUID type = node->Type ? *node->Type : GUID_NULL;
            answer.Add(&type, sizeof(type), false);
        }
        break;
    }
    case KSPROPERTY_TOPOLOGY_CONNECTIONS:
        for (ULONG i = 0; description.Connections && i < description.ConnectionCount; ++i) {
            const PCCONNECTION_DESCRIPTOR& from = description.Connections[i];
            // The miniport's connection is copied field by field into the KS layout. Items are
            // unaligned, as in the categories and nodes lists.
            const KSTOPOLOGY_CONNECTION connection{from.FromNode, from.FromNodePin, from.ToNode, from.ToNodePin};
            answer.Add(&connection, sizeof(connection), false);
        }
        break;
    default:
        return STATUS_NOT_FOUND;
    }
    return answer.Reply(value, valueSize);
}

}  // namespace

bool IsFilterDescriptionProperty(const KSPROPERTY& property)
{
    return IsEqualGUID(property.Set, KSPROPSETID_Pin) || IsEqualGUID(property.Set, KSPROPSETID_Topology);
}

NTSTATUS AnswerFilterDescriptionProperty(const FilterState& filter, const void* request, ULONG requestSize,
                                         void* value, ULONG* valueSize)
{
    KSPROPERTY property;
    // A nonzero buffer size with a null buffer is rejected up front, so Reply never copies to
    // null.
    if (!request || requestSize < sizeof(property) || !valueSize || (*valueSize && !value)) {
        return STATUS_INVALID_PARAMETER;
    }
    std::memcpy(&property, request, sizeof(property));
    // Only a plain get is accepted, so a get combined with any other flag is rejected too.
    if (property.Flags != KSPROPERTY_TYPE_GET) {
        // The description is the miniport's to change, not the client's.
        *valueSize = 0;
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    if (IsEqualGUID(property.Set, KSPROPSETID_Pin)) {
        return PinProperty(filter, property.Id, static_cast<const UCHAR*>(request), requestSize, value, valueSize);
    }
    // Expects a set accepted by IsFilterDescriptionProperty: any set other than Pin is answered as
    // Topology.
    return TopologyProperty(filter.description, property.Id, value, valueSize);
}

const PCPIN_DESCRIPTOR* FindPin(const PCFILTER_DESCRIPTOR& description, ULONG pinId)
{
    if (!description.Pins || pinId >= description.PinCount) {
        return nullptr;
    }
    // Pins are stepped by PinSize when it is set, for the same reason nodes are stepped by
    // NodeSize.
    const ULONG stride = description.PinSize ? description.PinSize : sizeof(PCPIN_DESCRIPTOR);
    return reinterpret_cast<const PCPIN_DESCRIPTOR*>(reinterpret_cast<const UCHAR*>(description.Pins) +
                                                     pinId * stride);
}

bool FormatWithinPinRanges(const KSPIN_DESCRIPTOR& pin, const KSDATAFORMAT& format)
{
    WAVEFORMATEX wave{};
    // The WAVEFORMATEX is read only when the specifier says one follows and FormatSize covers it.
    // Otherwise the wave stays zeroed.
    const bool hasWave = IsEqualGUID(format.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX) &&
                         format.FormatSize >= sizeof(KSDATAFORMAT) + sizeof(WAVEFORMATEX);
    if (hasWave) {
        std::memcpy(&wave, reinterpret_cast<const UCHAR*>(&format) + sizeof(KSDATAFORMAT), sizeof(wave));
    }
    for (const KSDATARANGE* range : PinRanges(pin)) {
        if (!RangesCompatible(format, *range)) {
            continue;
        }
        // A compatible range that carries no audio limits accepts the format on the GUIDs alone.
        if (!IsAudioRange(*range)) {
            return true;
        }
        const auto& audio = reinterpret_cast<const KSDATARANGE_AUDIO&>(*range);
        // Channels are only capped from above. For example, 2 channels at 16 bits and 48000 Hz
        // fits a range allowing up to 2 channels, 8 to 16 bits and 8000 to 48000 Hz. A format
        // without a WAVEFORMATEX never fits an audio range.
        if (hasWave && wave.nChannels <= audio.MaximumChannels &&
            wave.wBitsPerSample >= audio.MinimumBitsPerSample && wave.wBitsPerSample <= audio.MaximumBitsPerSample &&
            wave.nSamplesPerSec >= audio.MinimumSampleFrequency &&
            wave.nSamplesPerSec <= audio.MaximumSampleFrequency) {
            return true;
        }
    }
    // Also the answer for a pin that has no data ranges at all.
    return false;
}

}  // namespace portcls::detail
