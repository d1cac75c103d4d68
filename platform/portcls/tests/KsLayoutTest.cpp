// The wire records clients use (common/KsProtocol.h) and the port class
// system's own declarations must agree byte for byte: sizes and field offsets.
#include "common/KsProtocol.h"
#include "platform/portcls/PortCls.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Both checks run at compile time, and a mismatch fails the build with the wire type and field in
// the message.
#define SAME_FIELD(Wire, wireField, Platform, platformField) \
    static_assert(offsetof(Wire, wireField) == offsetof(Platform, platformField), #Wire "." #wireField)
#define SAME_SIZE(Wire, Platform) static_assert(sizeof(Wire) == sizeof(Platform), #Wire " vs " #Platform)

using namespace kswire;

// Wire identifiers are reinterpreted as platform GUIDs, so the two sizes must match.
SAME_SIZE(Guid, GUID);
SAME_SIZE(Identifier, KSIDENTIFIER);
SAME_FIELD(Identifier, set, KSIDENTIFIER, Set);
SAME_FIELD(Identifier, id, KSIDENTIFIER, Id);
SAME_FIELD(Identifier, flags, KSIDENTIFIER, Flags);

// For the property records only the fields that follow the identifier are compared, together with
// the total size.
SAME_SIZE(NodeProperty, KSP_NODE);
SAME_FIELD(NodeProperty, nodeId, KSP_NODE, NodeId);
SAME_SIZE(ChannelProperty, KSNODEPROPERTY_AUDIO_CHANNEL);
SAME_FIELD(ChannelProperty, channel, KSNODEPROPERTY_AUDIO_CHANNEL, Channel);
SAME_SIZE(PinProperty, KSP_PIN);
SAME_FIELD(PinProperty, pinId, KSP_PIN, PinId);

SAME_SIZE(MultipleItem, KSMULTIPLE_ITEM);
SAME_FIELD(MultipleItem, count, KSMULTIPLE_ITEM, Count);
SAME_SIZE(TopologyConnection, KSTOPOLOGY_CONNECTION);
SAME_FIELD(TopologyConnection, toNodePin, KSTOPOLOGY_CONNECTION, ToNodePin);
// Tests compare node ids on the wire with kFilterNode, so it must equal both the KS constant and
// the port class constant.
static_assert(kFilterNode == KSFILTER_NODE && kFilterNode == PCFILTER_NODE);
SAME_SIZE(PinCInstances, KSPIN_CINSTANCES);
SAME_SIZE(AudioPosition, KSAUDIO_POSITION);
SAME_FIELD(AudioPosition, writeOffset, KSAUDIO_POSITION, WriteOffset);

SAME_SIZE(PropertyDescription, KSPROPERTY_DESCRIPTION);
SAME_FIELD(PropertyDescription, membersListCount, KSPROPERTY_DESCRIPTION, MembersListCount);
SAME_SIZE(MembersHeader, KSPROPERTY_MEMBERSHEADER);
SAME_SIZE(SteppingLong, KSPROPERTY_STEPPING_LONG);
// offsetof with a nested member designator reaches the field inside the Bounds member.
SAME_FIELD(SteppingLong, signedMaximum, KSPROPERTY_STEPPING_LONG, Bounds.SignedMaximum);

SAME_SIZE(PinConnect, KSPIN_CONNECT);
SAME_FIELD(PinConnect, medium, KSPIN_CONNECT, Medium);
SAME_FIELD(PinConnect, pinId, KSPIN_CONNECT, PinId);
SAME_FIELD(PinConnect, pinToHandle, KSPIN_CONNECT, PinToHandle);
SAME_FIELD(PinConnect, priorityClass, KSPIN_CONNECT, Priority.PriorityClass);

SAME_SIZE(DataFormat, KSDATAFORMAT);
SAME_FIELD(DataFormat, sampleSize, KSDATAFORMAT, SampleSize);
SAME_FIELD(DataFormat, majorFormat, KSDATAFORMAT, MajorFormat);
SAME_FIELD(DataFormat, specifier, KSDATAFORMAT, Specifier);
SAME_SIZE(WaveFormatEx, WAVEFORMATEX);
SAME_FIELD(WaveFormatEx, avgBytesPerSec, WAVEFORMATEX, nAvgBytesPerSec);
SAME_FIELD(WaveFormatEx, extraSize, WAVEFORMATEX, cbSize);
SAME_SIZE(WaveFormatExtensible, WAVEFORMATEXTENSIBLE);
SAME_FIELD(WaveFormatExtensible, channelMask, WAVEFORMATEXTENSIBLE, dwChannelMask);
SAME_FIELD(WaveFormatExtensible, subFormat, WAVEFORMATEXTENSIBLE, SubFormat);
// The platform's combined format lays the wave format right after the header
// (its size rounds up to the header's alignment; clients send the exact bytes).
SAME_FIELD(WaveDataFormat, wave, KSDATAFORMAT_WAVEFORMATEX, WaveFormatEx);
// Like the wave format record, the extensible format must start its wave part at the same offset.
SAME_FIELD(ExtensibleDataFormat, wave, KSDATAFORMAT_WAVEFORMATEXTENSIBLE, WaveFormatExt);
// The intersection requests and data-range answers in the filter tests are laid out with this
// record's 88-byte size.
SAME_SIZE(AudioDataRange, KSDATARANGE_AUDIO);
SAME_FIELD(AudioDataRange, maximumChannels, KSDATARANGE_AUDIO, MaximumChannels);
SAME_FIELD(AudioDataRange, maximumSampleFrequency, KSDATARANGE_AUDIO, MaximumSampleFrequency);

// Request codes and identifiers as both sides spell them.
static_assert(kswire::IOCTL_KS_PROPERTY == ::IOCTL_KS_PROPERTY &&
              kswire::IOCTL_KS_ENABLE_EVENT == ::IOCTL_KS_ENABLE_EVENT &&
              kswire::IOCTL_KS_DISABLE_EVENT == ::IOCTL_KS_DISABLE_EVENT &&
              kswire::IOCTL_KS_WRITE_STREAM == ::IOCTL_KS_WRITE_STREAM &&
              kswire::IOCTL_KS_READ_STREAM == ::IOCTL_KS_READ_STREAM);

template <class Wire>
bool Same(const Wire& wire, const GUID& platform)
{
    // The raw bytes are compared because the wire Guid and the platform GUID are different types;
    // SAME_SIZE(Guid, GUID) makes sizeof(GUID) the full extent of both.
    return __builtin_memcmp(&wire, &platform, sizeof(GUID)) == 0;
}

TEST(KsLayoutTest, IdentifiersAreThePlatforms)
{
    struct Case {
        const char* name;
        const kswire::Guid& wire;
        const GUID& platform;
    };
    const Case cases[] = {
        {"KSCATEGORY_AUDIO", kswire::KSCATEGORY_AUDIO, ::KSCATEGORY_AUDIO},
        {"KSCATEGORY_TOPOLOGY", kswire::KSCATEGORY_TOPOLOGY, ::KSCATEGORY_TOPOLOGY},
        {"KSPROPSETID_Pin", kswire::KSPROPSETID_Pin, ::KSPROPSETID_Pin},
        {"KSPROPSETID_Topology", kswire::KSPROPSETID_Topology, ::KSPROPSETID_Topology},
        {"KSPROPSETID_Connection", kswire::KSPROPSETID_Connection, ::KSPROPSETID_Connection},
        {"KSPROPSETID_Audio", kswire::KSPROPSETID_Audio, ::KSPROPSETID_Audio},
        {"KSEVENTSETID_AudioControlChange", kswire::KSEVENTSETID_AudioControlChange,
         ::KSEVENTSETID_AudioControlChange},
        {"KSDATAFORMAT_TYPE_AUDIO", kswire::KSDATAFORMAT_TYPE_AUDIO, ::KSDATAFORMAT_TYPE_AUDIO},
        {"KSDATAFORMAT_SUBTYPE_PCM", kswire::KSDATAFORMAT_SUBTYPE_PCM, ::KSDATAFORMAT_SUBTYPE_PCM},
        {"KSDATAFORMAT_SPECIFIER_WAVEFORMATEX", kswire::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX,
         ::KSDATAFORMAT_SPECIFIER_WAVEFORMATEX},
        {"KSINTERFACESETID_Standard", kswire::KSINTERFACESETID_Standard, ::KSINTERFACESETID_Standard},
        {"KSMEDIUMSETID_Standard", kswire::KSMEDIUMSETID_Standard, ::KSMEDIUMSETID_Standard},
    };
    // The name is printed with any constant whose bytes differ.
    for (const Case& test : cases) {
        EXPECT_TRUE(Same(test.wire, test.platform)) << test.name;
    }
    // PinCreateName starts every pin name with the wire prefix, so it must equal the platform's
    // pin string.
    EXPECT_EQ(std::u16string_view(kswire::kPinCreateName), std::u16string_view(KSSTRING_Pin));
}

}  // namespace
