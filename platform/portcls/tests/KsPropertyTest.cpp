// Property requests, description and events of a registered topology port, through
// the host's kernel-streaming access.
#include "FakeAdapter.h"
#include "TestTopology.h"
#include "TestWave.h"

#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/PoolStats.h"
#include "platform/kernel/host/Registry.h"
#include "platform/portcls/host/PortClsInspect.h"
#include "platform/portcls/host/PortClsKs.h"
#include "platform/portcls/testsupport/KsRequests.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Passed to StartDevice in SetUp so that every test runs against a started device.
const kernel::HardwareResources kCardResources{{{0xE800, 0x20}, {0xE400, 0x80}}, {{17, 5}}};

using kstest::ChannelRequest;
using kstest::NodeRequest;

// Fixture that loads the fake driver and adds and starts one device before each test, then removes
// it after, so each test's property requests reach a freshly built port stack.
class KsPropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake's behaviour, the recorded last topology request and the registry are shared
        // state, so they are reset before loading so that no test sees what an earlier one left
        // behind.
        fake::State() = fake::Behaviour{};
        testtopo::LastRequest() = testtopo::Seen{};
        kernel::Registry::Clear();
        // Pre-set to a failure so the assertion below also catches a LoadDriver that returns
        // without writing the status.
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        driver_ = kernel::LoadDriver(fake::DriverEntry, u"fake", &status);
        ASSERT_EQ(status, STATUS_SUCCESS);
        kernel::PhysicalDeviceInfo info;
        info.description = u"Test card";
        pdo_ = kernel::CreatePhysicalDevice(info);
        ASSERT_EQ(kernel::AddDevice(driver_, pdo_), STATUS_SUCCESS);
        // The functional device object is whatever AddDevice put on top of the PDO's stack, and
        // every request in these tests is sent to it.
        fdo_ = kernel::TopOfStack(pdo_);
        ASSERT_EQ(kernel::StartDevice(pdo_, kCardResources), STATUS_SUCCESS);
    }

    void TearDown() override
    {
        // Teardown runs setup backwards: the device is removed while its driver is still loaded,
        // then the driver is unloaded, and only then is the PDO deleted.
        EXPECT_EQ(kernel::RemoveDevice(pdo_), STATUS_SUCCESS);
        kernel::UnloadDriver(driver_);
        kernel::DeletePhysicalDevice(pdo_);
        // The port and the miniport that referenced each other are both gone.
        for (const ULONG tag : {ULONG('PcCr'), ULONG('PcPt')}) {
            // The tag is printed in hex so that a leak shows which of the two tags it came from.
            EXPECT_EQ(kernel::OutstandingPoolAllocations(tag), 0u) << "tag " << std::hex << tag;
        }
    }

    // Sends a property request to the subdevice registered as Topology; valueSize goes in as the
    // buffer's size and comes back as the size the port or handler reports, as the tests below
    // check.
    template <class Request>
    NTSTATUS Send(const Request& request, void* value, ULONG* valueSize)
    {
        return kstest::SendProperty(fdo_, u"Topology", request, value, valueSize);
    }

    // All three are set in SetUp and used again in TearDown; fdo_ is the target of every request.
    PDRIVER_OBJECT driver_ = nullptr;
    PDEVICE_OBJECT pdo_ = nullptr;
    PDEVICE_OBJECT fdo_ = nullptr;
};

// Sets channel 1 of the volume node and checks what the handler saw, then reads channel 1 back,
// then reads channel 0, which was never set.
TEST_F(KsPropertyTest, SetThenGetReachesTheNodesHandlerWithNodeAndChannel)
{
    LONG volume = -0x60000;
    ULONG size = sizeof(volume);
    ASSERT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, testtopo::kVolumeNode, 1),
                   &volume, &size),
              STATUS_SUCCESS);
    // seen is a reference to the shared record, so after the GET below, the verb check through it
    // reads the newer request.
    const testtopo::Seen& seen = testtopo::LastRequest();
    EXPECT_EQ(seen.node, testtopo::kVolumeNode);
    EXPECT_EQ(seen.verb, KSPROPERTY_TYPE_SET);
    EXPECT_EQ(seen.instanceSize, 8u); // channel and reserved
    EXPECT_EQ(seen.channel, 1);
    EXPECT_EQ(seen.valueSize, sizeof(LONG));

    LONG read = 0;
    size = sizeof(read);
    ASSERT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, testtopo::kVolumeNode, 1),
                   &read, &size),
              STATUS_SUCCESS);
    EXPECT_EQ(read, -0x60000);
    EXPECT_EQ(size, sizeof(LONG));
    EXPECT_EQ(seen.verb, KSPROPERTY_TYPE_GET);
    ASSERT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, testtopo::kVolumeNode, 0),
                   &read, &size),
              STATUS_SUCCESS);
    // Channel 0 still reads testtopo::kMinimum because only channel 1 was set, so the channel
    // number reaches the handler and selects which value is read.
    EXPECT_EQ(read, testtopo::kMinimum);
}

TEST_F(KsPropertyTest, TheMajorTargetIsTheMiniport)
{
    ULONG mute = 1;
    ULONG size = sizeof(mute);
    ASSERT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_MUTE, KSPROPERTY_TYPE_SET, testtopo::kMuteNode, 0), &mute, &size),
              STATUS_SUCCESS);
    PVOID miniport = nullptr;
    // The major target answering QueryInterface for the topology miniport interface with its own
    // pointer shows that it is the miniport object itself.
    ASSERT_EQ(testtopo::LastRequest().majorTarget->QueryInterface(IID_IMiniportTopology, &miniport), STATUS_SUCCESS);
    EXPECT_EQ(miniport, static_cast<PVOID>(testtopo::LastRequest().majorTarget));
    // Balances the reference that QueryInterface added.
    static_cast<PUNKNOWN>(miniport)->Release();
}

// A plain KSPROPERTY with no node information is looked up in the filter's table, and the record
// shows it as PCFILTER_NODE with no instance data.
TEST_F(KsPropertyTest, FilterRequestsGoThroughTheFiltersTable)
{
    KSPROPERTY request{};
    request.Set = KSPROPSETID_General;
    request.Id = KSPROPERTY_GENERAL_COMPONENTID;
    request.Flags = KSPROPERTY_TYPE_GET;
    KSCOMPONENTID id{};
    ULONG size = sizeof(id);
    ASSERT_EQ(Send(request, &id, &size), STATUS_SUCCESS);
    EXPECT_EQ(size, sizeof(KSCOMPONENTID));
    EXPECT_EQ(id.Manufacturer, testtopo::kManufacturer);
    EXPECT_EQ(testtopo::LastRequest().node, PCFILTER_NODE);
    EXPECT_EQ(testtopo::LastRequest().instanceSize, 0u);

    // The handler's own size report comes back with its status.
    size = 16;
    // 16 bytes is smaller than a KSCOMPONENTID, so the handler reports overflow and the full size
    // it needs.
    EXPECT_EQ(Send(request, &id, &size), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(size, sizeof(KSCOMPONENTID));
}

TEST_F(KsPropertyTest, UnknownSetIdOrNodeIsNotFound)
{
    LONG value = 0;
    ULONG size = sizeof(value);
    // The cases in turn: an item the volume node lacks, volume asked of the mute node, a node id
    // that does not exist, and a set that has no volume item.
    EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_TREBLE, KSPROPERTY_TYPE_GET, testtopo::kVolumeNode, 0), &value,
                   &size),
              STATUS_NOT_FOUND);
    EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, testtopo::kMuteNode, 0), &value,
                   &size),
              STATUS_NOT_FOUND);
    EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, 7, 0), &value, &size),
              STATUS_NOT_FOUND);
    KSNODEPROPERTY_AUDIO_CHANNEL otherSet = ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, 0, 0);
    otherSet.NodeProperty.Property.Set = KSPROPSETID_General;
    EXPECT_EQ(Send(otherSet, &value, &size), STATUS_NOT_FOUND);
    // Without the topology flag the filter's table is searched, which has no volume.
    otherSet = ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, 0, 0);
    otherSet.NodeProperty.Property.Flags = KSPROPERTY_TYPE_GET;
    EXPECT_EQ(Send(otherSet, &value, &size), STATUS_NOT_FOUND);
    // None of these requests reached a handler; each was refused during lookup.
    EXPECT_EQ(testtopo::LastRequest().calls, 0);
    // An unregistered subdevice name fails before any property lookup, with a status distinct from
    // an unknown property.
    EXPECT_EQ(portcls::SendPropertyRequest(fdo_, u"Nothing", &otherSet, sizeof(otherSet), &value, &size),
              STATUS_OBJECT_NAME_NOT_FOUND);
}

// The component id item serves GET only, so SET alone and GET combined with SET are both refused
// without calling the handler.
TEST_F(KsPropertyTest, VerbsTheItemDoesNotServeAreRefused)
{
    KSPROPERTY request{};
    request.Set = KSPROPSETID_General;
    request.Id = KSPROPERTY_GENERAL_COMPONENTID;
    request.Flags = KSPROPERTY_TYPE_SET;
    KSCOMPONENTID id{};
    ULONG size = sizeof(id);
    EXPECT_EQ(Send(request, &id, &size), STATUS_INVALID_DEVICE_REQUEST);
    request.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET;
    EXPECT_EQ(Send(request, &id, &size), STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(testtopo::LastRequest().calls, 0);
}

TEST_F(KsPropertyTest, BufferTooSmallIsWhatTheHandlerReports)
{
    USHORT small = 0;
    ULONG size = sizeof(small);
    // A 2-byte buffer is smaller than the LONG volume, so the handler answers BUFFER_TOO_SMALL and
    // writes back the size it needs.
    EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, testtopo::kVolumeNode, 0), &small,
                   &size),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, sizeof(LONG));
    // A request without a channel reaches the handler with an empty instance.
    LONG value = 0;
    size = sizeof(value);
    // NodeRequest has no channel field, so the handler rejects it as an invalid parameter and
    // reports zero bytes.
    EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_GET, testtopo::kVolumeNode), &value,
                   &size),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(testtopo::LastRequest().instanceSize, 0u);
    EXPECT_EQ(size, 0u);
}

// The volume node's handler answers basic support itself, filling a stepped-range description
// whose step and minimum match the testtopo constants.
TEST_F(KsPropertyTest, BasicSupportOfAHandlerThatServesIt)
{
    kstest::SteppedRangeSupport answer{};
    ULONG size = sizeof(answer);
    ASSERT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_BASICSUPPORT, testtopo::kVolumeNode),
                   &answer, &size),
              STATUS_SUCCESS);
    EXPECT_EQ(size, 72u);
    EXPECT_EQ(testtopo::LastRequest().verb, KSPROPERTY_TYPE_BASICSUPPORT);
    EXPECT_EQ(answer.description.AccessFlags, 0x203u);
    EXPECT_EQ(answer.members.MembersFlags, KSPROPERTY_MEMBER_STEPPEDRANGES);
    EXPECT_EQ(answer.stepping.SteppingDelta, ULONG(testtopo::kStep));
    EXPECT_EQ(answer.stepping.Bounds.SignedMinimum, testtopo::kMinimum);
}

// The mute item has no basic-support handler, so the port answers in its place with a description
// advertising GET, SET and BASICSUPPORT and no member lists.
TEST_F(KsPropertyTest, BasicSupportOfAnItemWithoutItIsThePortsDefault)
{
    const KSNODEPROPERTY request = NodeRequest(KSPROPERTY_AUDIO_MUTE, KSPROPERTY_TYPE_BASICSUPPORT, testtopo::kMuteNode);
    KSPROPERTY_DESCRIPTION description{};
    ULONG size = sizeof(description);
    ASSERT_EQ(Send(request, &description, &size), STATUS_SUCCESS);
    EXPECT_EQ(size, sizeof(KSPROPERTY_DESCRIPTION));
    EXPECT_EQ(description.AccessFlags, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT);
    EXPECT_EQ(description.DescriptionSize, sizeof(KSPROPERTY_DESCRIPTION));
    EXPECT_EQ(description.PropTypeSet.Set, KSPROPTYPESETID_General);
    EXPECT_EQ(description.MembersListCount, 0u);

    ULONG flags = 0;
    size = sizeof(flags);
    // A buffer of ULONG size gets only the access flags.
    ASSERT_EQ(Send(request, &flags, &size), STATUS_SUCCESS);
    EXPECT_EQ(flags, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT);
    EXPECT_EQ(size, sizeof(ULONG));

    size = 0;
    // A zero size with no buffer asks for the needed size, and the port answers BUFFER_OVERFLOW
    // with the size of a full description.
    EXPECT_EQ(Send(request, nullptr, &size), STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(size, sizeof(KSPROPERTY_DESCRIPTION));
    // calls stays 0, so none of the three answers went through the miniport's handler.
    EXPECT_EQ(testtopo::LastRequest().calls, 0);
}

TEST_F(KsPropertyTest, TheFiltersPinsNodesAndConnectionsCanBeEnumerated)
{
    portcls::FilterTopology topology;
    // DescribeSubdevice fills the FilterTopology with the named subdevice's pins, nodes and
    // connections, and returns false for a name that is not registered.
    ASSERT_TRUE(portcls::DescribeSubdevice(fdo_, u"Topology", &topology));
    ASSERT_EQ(topology.pins.size(), 2u);
    EXPECT_EQ(topology.pins[0].dataFlow, KSPIN_DATAFLOW_IN);
    EXPECT_EQ(topology.pins[0].category, KSNODETYPE_LINE_CONNECTOR);
    EXPECT_EQ(topology.pins[1].dataFlow, KSPIN_DATAFLOW_OUT);
    EXPECT_EQ(topology.pins[1].category, KSNODETYPE_SPEAKER);
    EXPECT_EQ(topology.pins[1].name, GUID_NULL);
    EXPECT_EQ(topology.pins[1].dataRangeCount, 1u);
    ASSERT_EQ(topology.nodes.size(), 2u);
    EXPECT_EQ(topology.nodes[0].type, KSNODETYPE_VOLUME);
    EXPECT_EQ(topology.nodes[0].name, KSAUDFNAME_LINE_VOLUME);
    EXPECT_EQ(topology.nodes[1].type, KSNODETYPE_MUTE);
    ASSERT_EQ(topology.connections.size(), 3u);
    // The first connection starts at the filter itself rather than at a node.
    EXPECT_EQ(topology.connections[0].FromNode, PCFILTER_NODE);
    EXPECT_EQ(topology.connections[2].ToNodePin, 1u);
    ASSERT_TRUE(portcls::DescribeSubdevice(fdo_, u"Wave", &topology)) << "the wave port describes its miniport's filter";
    ASSERT_EQ(topology.pins.size(), 3u);
    EXPECT_EQ(topology.pins[testwave::kCapturePin].dataFlow, KSPIN_DATAFLOW_OUT);
    EXPECT_FALSE(portcls::DescribeSubdevice(fdo_, u"NoSuchSubdevice", &topology));
}

TEST_F(KsPropertyTest, EventsTheMiniportGeneratesReachTheSubscribers)
{
    std::vector<portcls::PortEvent> events;
    // The callback captures events by reference, so it has to be unsubscribed before events goes
    // out of scope.
    const ULONG subscription =
        portcls::SubscribeEvents(fdo_, u"Topology", [&](const portcls::PortEvent& event) { events.push_back(event); });
    // A zero id means no subscription was made, as the Wave case at the end shows.
    ASSERT_NE(subscription, 0u);
    LONG volume = 0;
    ULONG size = sizeof(volume);
    ASSERT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, testtopo::kVolumeNode, 0),
                   &volume, &size),
              STATUS_SUCCESS);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].set, KSEVENTSETID_AudioControlChange);
    EXPECT_EQ(events[0].id, ULONG(KSEVENT_CONTROL_CHANGE));
    EXPECT_TRUE(events[0].nodeEvent);
    EXPECT_EQ(events[0].nodeId, testtopo::kVolumeNode);
    EXPECT_FALSE(events[0].pinEvent);

    portcls::UnsubscribeEvents(fdo_, u"Topology", subscription);
    ASSERT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, KSPROPERTY_TYPE_SET, testtopo::kVolumeNode, 0),
                   &volume, &size),
              STATUS_SUCCESS);
    // Still one after the second SET, because the subscription was removed.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(portcls::SubscribeEvents(fdo_, u"Wave", [](const portcls::PortEvent&) {}), 0u);
}

TEST_F(KsPropertyTest, APortNeedsAMiniportOfItsKind)
{
    struct Case {
        const CLSID* portClass;
        NTSTATUS (*newOtherMiniport)(PUNKNOWN*);
    };
    // Each port class is paired with the miniport of the other kind, and Init must refuse the
    // mismatch with INVALID_PARAMETER.
    for (const Case& test : {Case{&CLSID_PortTopology, testwave::NewWaveMiniport},
                             Case{&CLSID_PortWaveCyclic, testtopo::NewTopologyMiniport}}) {
        PPORT port = nullptr;
        ASSERT_EQ(PcNewPort(&port, *test.portClass), STATUS_SUCCESS);
        PUNKNOWN other = nullptr;
        ASSERT_EQ(test.newOtherMiniport(&other), STATUS_SUCCESS);
        EXPECT_EQ(port->Init(fdo_, nullptr, other, nullptr, nullptr), STATUS_INVALID_PARAMETER);
        // Both releases run after the Init check so that neither object outlives the test.
        other->Release();
        port->Release();
    }
}

}  // namespace
