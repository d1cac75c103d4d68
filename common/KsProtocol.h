// The card's kernel-streaming filters as a client reaches them: request codes,
// the records that travel with them and the identifiers clients use, in fixed-width
// types so that Linux tools, Win32 programs and the card host agree byte for byte.
// The layouts are the platform's (KSPROPERTY, KSP_NODE, KSPIN_CONNECT ...); the
// driver side keeps its own declarations under the platform's names, checked
// against these by the port class tests.
//
// How a client uses a filter (the card host's transport carries each step):
// - Filters are device interfaces of KSCATEGORY_AUDIO; a filter path is
//   "\\.\<interface link>\<subdevice>" ("...\Wave", "...\Topology").
// - A pin is opened relative to its filter's handle with the name
//   kPinCreateName followed by a PinConnect and the pin's data format (a
//   DataFormat and its wave format), as the platform's KsCreatePin does.
// - IOCTL_KS_PROPERTY: input = a Property (or NodeProperty, ...) and its
//   instance data; output = the value. Information = bytes produced, or with
//   STATUS_BUFFER_OVERFLOW the bytes needed.
// - IOCTL_KS_ENABLE_EVENT on a filter: input = an Identifier of the event set
//   and id; the request stays pending until the filter raises that event and
//   then completes with one EventRecord. Events that come while no request waits
//   are kept for the handle (one per node and event) and complete the next one.
// - IOCTL_KS_WRITE_STREAM on a render pin: input = whole frames of audio in the
//   pin's format; completes once all of it is in the hardware buffer
//   (information = bytes taken; STATUS_CANCELLED with the bytes taken so far).
// - IOCTL_KS_READ_STREAM on a capture pin: output length = bytes wanted (whole
//   frames); completes once that much was recorded (information = bytes).
//
// Freestanding: the driver includes it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The kernel-streaming records are little-endian layouts"
#endif

namespace kswire {

// ---- Request codes (CTL_CODE of FILE_DEVICE_KS, method neither) ------------------------
inline constexpr uint32_t kDeviceTypeKs = 0x2F;
inline constexpr uint32_t IOCTL_KS_PROPERTY = 0x002F0003;
inline constexpr uint32_t IOCTL_KS_ENABLE_EVENT = 0x002F0007;
inline constexpr uint32_t IOCTL_KS_DISABLE_EVENT = 0x002F000B;
inline constexpr uint32_t IOCTL_KS_WRITE_STREAM = 0x002F8013;
inline constexpr uint32_t IOCTL_KS_READ_STREAM = 0x002F4017;

constexpr bool IsKsCode(uint32_t code) { return (code >> 16) == kDeviceTypeKs; }

// ---- Identifiers ------------------------------------------------------------------------
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

constexpr bool operator==(const Guid& a, const Guid& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.data4[i] != b.data4[i]) {
            return false;
        }
    }
    return true;
}
constexpr bool operator!=(const Guid& a, const Guid& b) { return !(a == b); }

inline constexpr Guid kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr Guid KSCATEGORY_AUDIO = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr Guid KSCATEGORY_TOPOLOGY = {0xDDA54A40, 0x1E4C, 0x11D1, {0xA0, 0x50, 0x40, 0x57, 0x05, 0xC1, 0x00, 0x00}};
inline constexpr Guid KSPROPSETID_Pin = {0x8C134960, 0x51AD, 0x11CF, {0x87, 0x8A, 0x94, 0xF8, 0x01, 0xC1, 0x00, 0x00}};
inline constexpr Guid KSPROPSETID_Topology = {0x720D4AC0, 0x7533, 0x11D0, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
inline constexpr Guid KSPROPSETID_Connection = {0x1D58C920, 0xAC9B, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
inline constexpr Guid KSPROPSETID_Audio = {0x45FFAAA0, 0x6E1B, 0x11D0, {0xBC, 0xF2, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr Guid KSEVENTSETID_AudioControlChange = {0xE85E9698, 0xFA2F, 0x11D1, {0x95, 0xBD, 0x00, 0xC0, 0x4F, 0xB9, 0x25, 0xD3}};
inline constexpr Guid KSDATAFORMAT_TYPE_AUDIO = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr Guid KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr Guid KSDATAFORMAT_SPECIFIER_WAVEFORMATEX = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr Guid KSINTERFACESETID_Standard = {0x1A8766A0, 0x62CE, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
inline constexpr Guid KSMEDIUMSETID_Standard = {0x4747B320, 0x62CE, 0x11CF, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};

// What follows a filter handle's name when a pin is opened: the platform's
// KSNAME_Pin, "{146F1A80-4791-11D0-A5D6-28DB04C10000}", in UTF-16.
inline constexpr char16_t kPinCreateName[] = u"{146F1A80-4791-11D0-A5D6-28DB04C10000}";

// ---- Property, event and node records -----------------------------------------------------
struct Identifier {  // KSPROPERTY, KSEVENT
    Guid set;
    uint32_t id;
    uint32_t flags;
};
static_assert(sizeof(Identifier) == 24);

inline constexpr uint32_t KSPROPERTY_TYPE_GET = 0x00000001;
inline constexpr uint32_t KSPROPERTY_TYPE_SET = 0x00000002;
inline constexpr uint32_t KSPROPERTY_TYPE_BASICSUPPORT = 0x00000200;
inline constexpr uint32_t KSPROPERTY_TYPE_TOPOLOGY = 0x10000000;

struct NodeProperty {  // KSP_NODE / KSNODEPROPERTY
    Identifier property;
    uint32_t nodeId;
    uint32_t reserved;
};
static_assert(sizeof(NodeProperty) == 32);

struct ChannelProperty {  // KSNODEPROPERTY_AUDIO_CHANNEL; channel -1: all channels
    NodeProperty node;
    int32_t channel;
    uint32_t reserved;
};
static_assert(sizeof(ChannelProperty) == 40);

struct PinProperty {  // KSP_PIN
    Identifier property;
    uint32_t pinId;
    uint32_t reserved;
};
static_assert(sizeof(PinProperty) == 32);

struct MultipleItem {  // KSMULTIPLE_ITEM, followed by count items
    uint32_t size;     // of the whole answer, this header included
    uint32_t count;
};
static_assert(sizeof(MultipleItem) == 8);

struct TopologyConnection {  // KSTOPOLOGY_CONNECTION; kFilterNode for the filter
    uint32_t fromNode;
    uint32_t fromNodePin;
    uint32_t toNode;
    uint32_t toNodePin;
};
static_assert(sizeof(TopologyConnection) == 16);
inline constexpr uint32_t kFilterNode = 0xFFFFFFFF;

// KSPROPERTY_DESCRIPTION and the LONG bounds member of a volume node's BASICSUPPORT.
struct PropertyDescription {
    uint32_t accessFlags;
    uint32_t descriptionSize;
    Identifier propTypeSet;
    uint32_t membersListCount;
    uint32_t reserved;
};
static_assert(sizeof(PropertyDescription) == 40);

struct MembersHeader {
    uint32_t membersFlags;
    uint32_t membersSize;
    uint32_t membersCount;
    uint32_t flags;
};
static_assert(sizeof(MembersHeader) == 16);

struct SteppingLong {  // KSPROPERTY_STEPPING_LONG
    uint32_t steppingDelta;
    uint32_t reserved;
    int32_t signedMinimum;
    int32_t signedMaximum;
};
static_assert(sizeof(SteppingLong) == 16);

// The answer to IOCTL_KS_ENABLE_EVENT (this transport's form of a signalled event).
struct EventRecord {
    Identifier event;  // set and id of the event that fired
    uint32_t nodeId;   // the node it concerns, kFilterNode for none
    uint32_t pinId;    // the pin it concerns, kFilterNode for none
};
static_assert(sizeof(EventRecord) == 32);

// Property ids clients use.
enum : uint32_t {
    KSPROPERTY_PIN_CINSTANCES = 0,
    KSPROPERTY_PIN_CTYPES = 1,
    KSPROPERTY_PIN_DATAFLOW = 2,
    KSPROPERTY_PIN_DATARANGES = 3,
    KSPROPERTY_PIN_DATAINTERSECTION = 4,
    KSPROPERTY_PIN_COMMUNICATION = 7,
    KSPROPERTY_PIN_CATEGORY = 11,
    KSPROPERTY_PIN_NAME = 12,
};
enum : uint32_t {
    KSPROPERTY_TOPOLOGY_CATEGORIES = 0,
    KSPROPERTY_TOPOLOGY_NODES = 1,
    KSPROPERTY_TOPOLOGY_CONNECTIONS = 2,
    KSPROPERTY_TOPOLOGY_NAME = 3,
};
inline constexpr uint32_t KSPROPERTY_CONNECTION_STATE = 0;
enum : uint32_t {
    KSPROPERTY_AUDIO_CHANNEL_CONFIG = 3,
    KSPROPERTY_AUDIO_VOLUMELEVEL = 4,
    KSPROPERTY_AUDIO_POSITION = 5,
    KSPROPERTY_AUDIO_MUX_SOURCE = 12,
    KSPROPERTY_AUDIO_MUTE = 13,
};
inline constexpr uint32_t KSEVENT_CONTROL_CHANGE = 0;

struct PinCInstances {  // KSPIN_CINSTANCES
    uint32_t possibleCount;
    uint32_t currentCount;
};

struct AudioPosition {  // KSAUDIO_POSITION, client bytes
    uint64_t playOffset;
    uint64_t writeOffset;
};
static_assert(sizeof(AudioPosition) == 16);

enum KsState : uint32_t { KSSTATE_STOP = 0, KSSTATE_ACQUIRE = 1, KSSTATE_PAUSE = 2, KSSTATE_RUN = 3 };

// ---- Pin creation and data formats -------------------------------------------------------
// KSPIN_CONNECT as the 64-bit platform lays it out (the handle field is 8 bytes).
struct PinConnect {
    Identifier interface;  // KSINTERFACESETID_Standard, id 0
    Identifier medium;     // KSMEDIUMSETID_Standard, id 0
    uint32_t pinId;
    uint32_t padding;
    uint64_t pinToHandle;  // 0: a sink pin of this filter
    uint32_t priorityClass;
    uint32_t prioritySubClass;
};
static_assert(sizeof(PinConnect) == 72);

struct DataFormat {  // KSDATAFORMAT / KSDATARANGE header
    uint32_t formatSize;
    uint32_t flags;
    uint32_t sampleSize;
    uint32_t reserved;
    Guid majorFormat;
    Guid subFormat;
    Guid specifier;
};
static_assert(sizeof(DataFormat) == 64);

#pragma pack(push, 1)
struct WaveFormatEx {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
struct WaveFormatExtensible {
    WaveFormatEx format;
    uint16_t validBitsPerSample;
    uint32_t channelMask;
    Guid subFormat;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);
static_assert(sizeof(WaveFormatExtensible) == 40);

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// KSDATAFORMAT_WAVEFORMATEX (82 bytes) and its extensible form (104 bytes).
#pragma pack(push, 1)
struct WaveDataFormat {
    DataFormat header;
    WaveFormatEx wave;
};
struct ExtensibleDataFormat {
    DataFormat header;
    WaveFormatExtensible wave;
};
#pragma pack(pop)
static_assert(sizeof(WaveDataFormat) == 82);
static_assert(sizeof(ExtensibleDataFormat) == 104);

// KSDATARANGE_AUDIO (88 bytes: the platform's header is 8-byte aligned).
struct alignas(8) AudioDataRange {
    DataFormat header;
    uint32_t maximumChannels;
    uint32_t minimumBitsPerSample;
    uint32_t maximumBitsPerSample;
    uint32_t minimumSampleFrequency;
    uint32_t maximumSampleFrequency;
};
static_assert(sizeof(AudioDataRange) == 88);

}  // namespace kswire
