// The topology subdevice: its filter per board model, and volume, mute, selector and
// CPU-resources requests as a client sends them, checked against what the simulated
// board's converters decoded.
#include "driver/tests/CardFixture.h"
#include "driver/topology/MiniportTopology.h"

#include "common/PinNames.h"

#include "platform/kernel/host/PoolStats.h"
#include "platform/portcls/host/PortClsInspect.h"
#include "platform/portcls/host/PortClsKs.h"
#include "platform/portcls/testsupport/KsRequests.h"

#include <cstring>
#include <vector>

namespace krv5test {
namespace {

// Converts decibels into the 16.16 fixed point that the volume properties carry. For example,
// Db(-10) is -655360, and Db(-2.4) is -157286 after truncation toward zero.
constexpr LONG Db(double db)
{
    return static_cast<LONG>(db * 65536.0);
}

constexpr ULONG GET = KSPROPERTY_TYPE_GET;
constexpr ULONG SET = KSPROPERTY_TYPE_SET;
constexpr ULONG BASIC = KSPROPERTY_TYPE_BASICSUPPORT;
// F stands for the filter itself in a connection descriptor, as opposed to one of its nodes.
constexpr ULONG F = PCFILTER_NODE;

// AC'97 line registers and the ADC registers, as the codecs decode them.
constexpr unsigned AC97_CD = 0x12, AC97_AUX = 0x16, AC97_LINE = 0x10, AC97_MIC = 0x0E;
// These ADC registers are read through DacRegister, because they live in the same DAC/ADC codec as
// the DAC levels.
constexpr unsigned ADC_GAIN_LEFT = 0x19, ADC_GAIN_RIGHT = 0x1A, ADC_SELECT = 0x1B;

using kstest::ChannelRequest;
using kstest::NodeRequest;
using BasicSupport = kstest::SteppedRangeSupport;

// Fixture for the default card's topology subdevice. Requests go through the kstest helpers into
// the port class, just as a client's would.
class TopologyTest : public CardTest {
protected:
    // The ASSERT inside this helper only ends the helper; a failed plug is still reported, and the
    // test goes on.
    void Plug(uint16_t boardId = SSID_71_MODEL)
    {
        sim::BoardConfig config;
        config.boardId = boardId;
        ASSERT_EQ(PlugCard(config), STATUS_SUCCESS);
    }

    // The functional device of the default card, which is the target of every request sent through
    // Send.
    PDEVICE_OBJECT Fdo() { return Card().FunctionalDevice(); }

    template <class Request>
    NTSTATUS Send(const Request& request, void* value, ULONG* size)
    {
        // size is in and out: on input it gives the buffer length, and it comes back as the number
        // of bytes the subdevice wrote.
        return kstest::SendProperty(Fdo(), u"Topology", request, value, size);
    }

    NTSTATUS Set(ULONG id, ULONG node, LONG channel, LONG value)
    {
        ULONG size = sizeof(value);
        // Sends one LONG of four bytes. The status is returned unchecked for the tests that expect
        // refusals.
        return Send(ChannelRequest(id, SET, node, channel), &value, &size);
    }

    // The value read, or a status that tells why there is none.
    LONG Get(ULONG id, ULONG node, LONG channel = 0)
    {
        // 0x5A5A5A5A is a fill that no getter returns in these tests, so a GET that succeeds
        // without writing the value shows up as a mismatch.
        LONG value = 0x5A5A5A5A;
        ULONG size = sizeof(value);
        EXPECT_EQ(Send(ChannelRequest(id, GET, node, channel), &value, &size), STATUS_SUCCESS)
            << "node " << node << " channel " << channel;
        // The size returned must be exactly one LONG.
        EXPECT_EQ(size, sizeof(LONG));
        return value;
    }

    NTSTATUS SetVolume(ULONG node, LONG channel, LONG value)
    {
        return Set(KSPROPERTY_AUDIO_VOLUMELEVEL, node, channel, value);
    }
    LONG GetVolume(ULONG node, LONG channel = 0) { return Get(KSPROPERTY_AUDIO_VOLUMELEVEL, node, channel); }

    // Both read the decoded registers of the default card's simulated codecs, not what the driver
    // believes it wrote.
    uint16_t Dac(unsigned reg) { return DacRegister(Board(), reg); }
    uint16_t Ac97(unsigned reg) { return Ac97Register(Board(), reg); }
};

// ---- Registration and description --------------------------------------------------------

TEST_F(TopologyTest, StartJoinsTheTopologyAndWaveSubdevices)
{
    Plug();
    // Start registers Topology first and Wave second, and the indexes below rely on that order.
    const std::vector<portcls::SubdeviceInfo> subdevices = portcls::RegisteredSubdevices(Fdo());
    ASSERT_EQ(subdevices.size(), 2u);
    EXPECT_EQ(subdevices[0].name, u"Topology");
    EXPECT_EQ(subdevices[1].name, u"Wave");
    // Two physical connections join the subdevices: Wave pin 1 feeds Topology pin 5, and Topology
    // pin 12 feeds Wave pin 3.
    const std::vector<portcls::PhysicalConnectionInfo> connections = portcls::PhysicalConnections(Fdo());
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[0].fromSubdevice, u"Wave");
    EXPECT_EQ(connections[0].fromPin, 1u);
    EXPECT_EQ(connections[0].toSubdevice, u"Topology");
    EXPECT_EQ(connections[0].toPin, 5u);
    EXPECT_EQ(connections[1].fromSubdevice, u"Topology");
    EXPECT_EQ(connections[1].fromPin, 12u);
    EXPECT_EQ(connections[1].toSubdevice, u"Wave");
    EXPECT_EQ(connections[1].toPin, 3u);
    portcls::FilterTopology wave;
    ASSERT_TRUE(portcls::DescribeSubdevice(Fdo(), u"Wave", &wave));
    EXPECT_EQ(wave.pins.size(), 5u);
    EXPECT_EQ(wave.nodes.size(), 3u);
}

TEST_F(TopologyTest, StoppingTheCardFreesTheMiniportAndThePort)
{
    // Pool allocations under POOL_TAG_OBJECT are counted before plugging. After the stop the count
    // must be back to that number, and none may remain under 'PcPt'.
    const size_t objectsBefore = kernel::OutstandingPoolAllocations(POOL_TAG_OBJECT);
    Plug();
    EXPECT_EQ(StopCard(Card(), true), STATUS_SUCCESS);
    EXPECT_EQ(kernel::OutstandingPoolAllocations(POOL_TAG_OBJECT), objectsBefore);
    EXPECT_EQ(kernel::OutstandingPoolAllocations('PcPt'), 0u);
}

bool HasConnection(const portcls::FilterTopology& topology, PCCONNECTION_DESCRIPTOR wanted)
{
    // All four fields are compared, while the position of the connection in the list does not
    // matter.
    for (const PCCONNECTION_DESCRIPTOR& c : topology.connections) {
        if (c.FromNode == wanted.FromNode && c.FromNodePin == wanted.FromNodePin && c.ToNode == wanted.ToNode &&
            c.ToNodePin == wanted.ToNodePin) {
            return true;
        }
    }
    return false;
}

TEST_F(TopologyTest, TheFilterFollowsTheBoardModel)
{
    const struct {
        uint16_t boardId;
        size_t connections;
        bool backSurround;
        ULONG centerPin, lfePin, rearPin, frontPin; // where they enter the main mix
    } cases[] = {
        {SSID_71_MODEL, TOPO_CONNECTION_COUNT_BS, true, 4, 5, 6, 7},
        {SSID_51_MODEL, TOPO_CONNECTION_COUNT_NO_BS, false, 3, 4, 5, 6},
        {0x1234, TOPO_CONNECTION_COUNT_BS, true, 4, 5, 6, 7}, // unknown boards get the full path
    };
    // Each iteration plugs one more card, so the filter for case i is read from Card(i).
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.boardId);
        sim::BoardConfig config;
        config.boardId = c.boardId;
        ASSERT_EQ(PlugCard(config), STATUS_SUCCESS);
        portcls::FilterTopology topology;
        ASSERT_TRUE(portcls::DescribeSubdevice(Card(i).FunctionalDevice(), u"Topology", &topology));
        EXPECT_EQ(topology.pins.size(), size_t(TOPO_PIN_COUNT));
        EXPECT_EQ(topology.nodes.size(), size_t(TOPO_NODE_COUNT));
        // The 5.1 model lacks the back surround path that the three checks below look for.
        EXPECT_EQ(topology.connections.size(), c.connections);
        EXPECT_EQ(HasConnection(topology, {F, TOPO_PIN_BS_LINE, TOPO_NODE_BS_VOLUME, 1}), c.backSurround);
        EXPECT_EQ(HasConnection(topology, {TOPO_NODE_BS_VOLUME, 0, TOPO_NODE_BS_MUTE, 1}), c.backSurround);
        // When present, back surround enters the main sum at pin 3. Without it, center, LFE, rear
        // and front each sit one pin lower, 3 to 6 instead of 4 to 7.
        EXPECT_EQ(HasConnection(topology, {TOPO_NODE_BS_MUTE, 0, TOPO_NODE_MAIN_SUM, 3}), c.backSurround);
        EXPECT_TRUE(HasConnection(topology, {TOPO_NODE_CENTER_MUTE, 0, TOPO_NODE_MAIN_SUM, c.centerPin}));
        EXPECT_TRUE(HasConnection(topology, {TOPO_NODE_LFE_MUTE, 0, TOPO_NODE_MAIN_SUM, c.lfePin}));
        EXPECT_TRUE(HasConnection(topology, {TOPO_NODE_REAR_MUTE, 0, TOPO_NODE_MAIN_SUM, c.rearPin}));
        EXPECT_TRUE(HasConnection(topology, {TOPO_NODE_FRONT_MUTE, 0, TOPO_NODE_MAIN_SUM, c.frontPin}));
        // The paths every model shares: wave in, record bridge and speaker out.
        EXPECT_TRUE(HasConnection(topology, {F, TOPO_PIN_WAVE_OUT, TOPO_NODE_MAIN_SUM, 2}));
        EXPECT_TRUE(HasConnection(topology, {TOPO_NODE_RECORD_MUX, 0, F, TOPO_PIN_RECORD_BRIDGE}));
        EXPECT_TRUE(HasConnection(topology, {TOPO_NODE_MASTER_MUTE, 0, F, TOPO_PIN_SPEAKER}));
        // Every connection must name either the filter or a node below TOPO_NODE_COUNT, and none
        // may run from the filter straight back to the filter.
        for (const PCCONNECTION_DESCRIPTOR& connection : topology.connections) {
            EXPECT_TRUE(connection.FromNode == F || connection.FromNode < TOPO_NODE_COUNT);
            EXPECT_TRUE(connection.ToNode == F || connection.ToNode < TOPO_NODE_COUNT);
            EXPECT_FALSE(connection.FromNode == F && connection.ToNode == F);
        }
    }
}

// The installation registers texts for the pins' own names by the shared table: it
// must name exactly the identifiers the filter's pins carry.
TEST_F(TopologyTest, TheSharedPinNameTableNamesTheFiltersOwnPinNames)
{
    Plug();
    portcls::FilterTopology topology;
    ASSERT_TRUE(portcls::DescribeSubdevice(Fdo(), u"Topology", &topology));
    // Listed in the same order as kOwnPinNames, so entry i of the table pairs with pin ownPins[i].
    const ULONG ownPins[] = {TOPO_PIN_SIXTH_IN,  TOPO_PIN_BS_LINE,   TOPO_PIN_CENTER_LINE,
                             TOPO_PIN_LFE_LINE, TOPO_PIN_REAR_LINE, TOPO_PIN_FRONT_LINE};
    // The sizes are checked first so the loop cannot read past either table.
    ASSERT_EQ(std::size(krv5::kOwnPinNames), std::size(ownPins));
    for (size_t i = 0; i < std::size(ownPins); ++i) {
        const kswire::Guid& own = krv5::kOwnPinNames[i].name;
        GUID name;
        // kswire::Guid and GUID are different types, so the fields are copied one by one before
        // the comparison.
        name.Data1 = own.data1;
        name.Data2 = own.data2;
        name.Data3 = own.data3;
        std::memcpy(name.Data4, own.data4, sizeof name.Data4);
        EXPECT_EQ(topology.pins[ownPins[i]].name, name) << "pin " << ownPins[i];
    }
}

TEST_F(TopologyTest, PinsAndNodesCarryTheirTypesAndNames)
{
    Plug();
    portcls::FilterTopology topology;
    ASSERT_TRUE(portcls::DescribeSubdevice(Fdo(), u"Topology", &topology));
    const struct {
        ULONG pin;
        KSPIN_DATAFLOW flow;
        GUID category;
        GUID name;
    } pins[] = {
        {TOPO_PIN_CD, KSPIN_DATAFLOW_IN, KSNODETYPE_CD_PLAYER, KSNODETYPE_CD_PLAYER},
        {TOPO_PIN_LINE_IN, KSPIN_DATAFLOW_IN, KSNODETYPE_LINE_CONNECTOR, KSAUDFNAME_LINE_IN},
        {TOPO_PIN_SPDIF_IN, KSPIN_DATAFLOW_IN, KSNODETYPE_SPDIF_INTERFACE, KSNODETYPE_SPDIF_INTERFACE},
        {TOPO_PIN_WAVE_OUT, KSPIN_DATAFLOW_IN, KSCATEGORY_AUDIO, KSNODETYPE_LEGACY_AUDIO_CONNECTOR},
        {TOPO_PIN_SIXTH_IN, KSPIN_DATAFLOW_IN, KSCATEGORY_AUDIO, KRV5NAME_SIXTH_INPUT},
        {TOPO_PIN_BS_LINE, KSPIN_DATAFLOW_IN, KSCATEGORY_AUDIO, KRV5NAME_BS_LINE},
        {TOPO_PIN_FRONT_LINE, KSPIN_DATAFLOW_IN, KSCATEGORY_AUDIO, KRV5NAME_FRONT_LINE},
        {TOPO_PIN_RECORD_BRIDGE, KSPIN_DATAFLOW_OUT, KSCATEGORY_AUDIO, GUID_NULL},
        {TOPO_PIN_SPEAKER, KSPIN_DATAFLOW_OUT, KSNODETYPE_SPEAKER, KSAUDFNAME_MASTER_VOLUME},
    };
    for (const auto& p : pins) {
        SCOPED_TRACE(p.pin);
        EXPECT_EQ(topology.pins[p.pin].dataFlow, p.flow);
        EXPECT_EQ(topology.pins[p.pin].category, p.category);
        EXPECT_EQ(topology.pins[p.pin].name, p.name);
    }
    // Every pin, not only those listed above, has no communication and exactly one data range.
    for (const portcls::PinInfo& pin : topology.pins) {
        EXPECT_EQ(pin.communication, KSPIN_COMMUNICATION_NONE);
        EXPECT_EQ(pin.dataRangeCount, 1u);
    }
    const struct {
        ULONG node;
        GUID type;
        GUID name;
    } nodes[] = {
        {TOPO_NODE_CD_VOLUME, KSNODETYPE_VOLUME, KSAUDFNAME_CD_VOLUME},
        {TOPO_NODE_SPARE_MUTE, KSNODETYPE_MUTE, KSAUDFNAME_AUX_MUTE},
        {TOPO_NODE_AC97_SUM, KSNODETYPE_SUM, GUID_NULL},
        {TOPO_NODE_BS_VOLUME, KSNODETYPE_VOLUME, KRV5NAME_BS_VOLUME},
        {TOPO_NODE_MASTER_MUTE, KSNODETYPE_MUTE, KSAUDFNAME_MASTER_MUTE},
        {TOPO_NODE_SPDIF_IN_MUTE, KSNODETYPE_MUTE, KSAUDFNAME_LINE_VOLUME},
        {TOPO_NODE_SIXTH_GAIN, KSNODETYPE_VOLUME, KRV5NAME_SIXTH_GAIN},
        {TOPO_NODE_RECORD_MUX, KSNODETYPE_MUX, GUID_NULL},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.node);
        EXPECT_EQ(topology.nodes[n.node].type, n.type);
        EXPECT_EQ(topology.nodes[n.node].name, n.name);
    }
    // Every node reports automation, including sums and the mux.
    for (const portcls::NodeInfo& node : topology.nodes) {
        EXPECT_TRUE(node.hasAutomation);
    }
}

// ---- Volume ---------------------------------------------------------------------------------

TEST_F(TopologyTest, VolumeSetsReachTheConverters)
{
    Plug();
    enum Codec { DAC, AC97 };
    constexpr int NONE = -1;
    // In order on one card: a case sees what the cases before it set.
    const struct {
        ULONG node;
        LONG channel;
        LONG value;
        Codec codec;
        unsigned reg;
        uint16_t expected;
        int otherSide; // a register that must not change
    } cases[] = {
        {TOPO_NODE_FRONT_VOLUME, 0, Db(-10), DAC, 0, DacLevel(118), 1},
        {TOPO_NODE_FRONT_VOLUME, 1, Db(-10), DAC, 1, DacLevel(118), 0},
        {TOPO_NODE_REAR_VOLUME, 0, Db(-30), DAC, 2, DacLevel(98), 3},
        {TOPO_NODE_CENTER_VOLUME, 0, Db(-64), DAC, 4, DacLevel(64), 5},
        {TOPO_NODE_LFE_VOLUME, 0, Db(-128), DAC, 5, DacLevel(0), 4},
        {TOPO_NODE_BS_VOLUME, 1, Db(-2.4), DAC, 7, DacLevel(126), 6},
        {TOPO_NODE_MASTER_VOLUME, 0, Db(-20), DAC, 8, DacLevel(108), 9},
        // Rounded to the nearest step; 0 dB is step 128, which the DAC caps at 127.
        {TOPO_NODE_FRONT_VOLUME, 0, Db(0), DAC, 0, DacLevel(127), 1},
        {TOPO_NODE_FRONT_VOLUME, 0, Db(-1), DAC, 0, DacLevel(127), 1},
        {TOPO_NODE_FRONT_VOLUME, 0, Db(-200), DAC, 0, DacLevel(0), 1}, // clamped to -128 dB
        {TOPO_NODE_FRONT_VOLUME, 0, Db(12), DAC, 0, DacLevel(127), 1}, // clamped to 0 dB
        // The master channel of a stereo node sets its left side, as channel 0 does.
        {TOPO_NODE_REAR_VOLUME, -1, Db(-50), DAC, 2, DacLevel(78), 3},
        {TOPO_NODE_REAR_VOLUME, 1, Db(-50), DAC, 3, DacLevel(78), 2},
        // AC'97 lines count attenuation in 1.5 dB steps; left is the low byte.
        {TOPO_NODE_CD_VOLUME, 0, Db(-46.5), AC97, AC97_CD, 0x081F, NONE},
        {TOPO_NODE_CD_VOLUME, 1, Db(0), AC97, AC97_CD, 0x001F, NONE},
        {TOPO_NODE_LINE_VOLUME, 0, Db(-3), AC97, AC97_LINE, 0x0802, NONE},
        {TOPO_NODE_AUX_VOLUME, 0, Db(-6), AC97, AC97_AUX, 0x0804, NONE},
        {TOPO_NODE_MIC_VOLUME, 1, Db(-60), AC97, AC97_MIC, 0x1F08, NONE}, // clamped to -46.5 dB
        // The sixth input is selected after start: its gain goes to the ADC.
        {TOPO_NODE_SIXTH_GAIN, 0, Db(-20), DAC, ADC_GAIN_LEFT, 12, ADC_GAIN_RIGHT},
        {TOPO_NODE_SIXTH_GAIN, 1, Db(0), DAC, ADC_GAIN_RIGHT, 31, ADC_GAIN_LEFT},
    };
    // Trace of the first case: Db(-10) on front channel 0 becomes step 128 - 10 = 118 on DAC
    // register 0, and register 1 keeps its value. Db(-2.4) is 125.6 steps, rounded to 126. For
    // AC'97, -46.5 dB is 31 steps of 1.5 dB; placed in the low byte of 0x0808 it gives 0x081F. -60
    // dB on the right is clamped to 31 steps, giving 0x1F08.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        // The other side is read before the set so that any change to it shows. For AC'97 cases
        // otherSide is NONE and the read is skipped.
        const uint16_t otherBefore = c.otherSide == NONE ? 0 : Dac(unsigned(c.otherSide));
        ASSERT_EQ(SetVolume(c.node, c.channel, c.value), STATUS_SUCCESS);
        // The expected value is read from whichever codec the case names.
        EXPECT_EQ(c.codec == DAC ? Dac(c.reg) : Ac97(c.reg), c.expected);
        if (c.otherSide != NONE) {
            EXPECT_EQ(Dac(unsigned(c.otherSide)), otherBefore);
        }
    }
    // None of the many serial writes above may have been garbled.
    EXPECT_EQ(Board().MalformedTransfers(), 0u);
}

TEST_F(TopologyTest, VolumeGetsBeforeAnySetComeFromTheShadows)
{
    Plug();
    // Start-up: DAC level 127, AC'97 lines 0x0808, every analog input's gain 12, the
    // sixth input's gain 0.
    const struct {
        ULONG node;
        LONG channel;
        LONG expected;
    } cases[] = {
        {TOPO_NODE_FRONT_VOLUME, 0, Db(-1)},
        {TOPO_NODE_FRONT_VOLUME, 1, Db(-1)},
        {TOPO_NODE_FRONT_VOLUME, -1, Db(-1)},
        {TOPO_NODE_CENTER_VOLUME, 0, Db(-1)},
        {TOPO_NODE_MASTER_VOLUME, 0, Db(-1)},
        {TOPO_NODE_BS_VOLUME, 1, Db(-1)},
        {TOPO_NODE_CD_VOLUME, 0, Db(-12)},
        {TOPO_NODE_MIC_VOLUME, 1, Db(-12)},
        {TOPO_NODE_LINE_GAIN, 0, RECORD_GAIN_MIN + 12 * RECORD_GAIN_STEP},
        {TOPO_NODE_SIXTH_GAIN, 1, RECORD_GAIN_MIN},
        {TOPO_NODE_CD_GAIN, 0, RECORD_GAIN_MIN + 12 * RECORD_GAIN_STEP},
        // Nothing backs the spare AUX pair.
        {TOPO_NODE_SPARE_VOLUME, 0, AC97_VOLUME_MIN + AC97_VOLUME_STEP},
        {TOPO_NODE_SPARE_VOLUME, 1, AC97_VOLUME_MIN},
    };
    // DAC level 127 is step 127, reported as 127 - 128 = -1 dB. AC'97 0x0808 is 8 steps of 1.5 dB
    // attenuation on each side, which is -12 dB. A gain reports RECORD_GAIN_MIN plus its step
    // count times RECORD_GAIN_STEP.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "node " << c.node << " channel " << c.channel);
        EXPECT_EQ(GetVolume(c.node, c.channel), c.expected);
    }
}

TEST_F(TopologyTest, AGetAfterASetReturnsTheValueSetUntilTheHardwareChangesElsewhere)
{
    Plug();
    // Db(-10.3) lands on the same DAC step as -10 dB, but the node remembers the exact value it
    // was given.
    ASSERT_EQ(SetVolume(TOPO_NODE_FRONT_VOLUME, 0, Db(-10.3)), STATUS_SUCCESS);
    EXPECT_EQ(GetVolume(TOPO_NODE_FRONT_VOLUME, 0), Db(-10.3)) << "not the quantised -10 dB";
    EXPECT_EQ(GetVolume(TOPO_NODE_FRONT_VOLUME, 1), Db(-1)) << "the other side is its own";
    ASSERT_EQ(SetVolume(TOPO_NODE_FRONT_VOLUME, 0, Db(0)), STATUS_SUCCESS);
    EXPECT_EQ(GetVolume(TOPO_NODE_FRONT_VOLUME, 0), Db(0)) << "step 128 is kept although the DAC caps it";
    ASSERT_EQ(SetVolume(TOPO_NODE_FRONT_VOLUME, 0, Db(5)), STATUS_SUCCESS);
    // A set of +5 dB is clamped to 0 dB, and it is the clamped value, not the request, that is
    // remembered.
    EXPECT_EQ(GetVolume(TOPO_NODE_FRONT_VOLUME, 0), Db(0)) << "the clamped value is what was set";
    ASSERT_EQ(SetVolume(TOPO_NODE_CD_VOLUME, 1, Db(-7)), STATUS_SUCCESS);
    EXPECT_EQ(GetVolume(TOPO_NODE_CD_VOLUME, 1), Db(-7));
    ASSERT_EQ(SetVolume(TOPO_NODE_SPARE_VOLUME, 0, Db(-3.3)), STATUS_SUCCESS);
    EXPECT_EQ(GetVolume(TOPO_NODE_SPARE_VOLUME, 0), Db(-3.3));

    // The control device (or loaded settings) moves the level: the stale value goes.
    Hardware().SetOutVolume(OUT_FRONT, 100, STEREO_SET_LEFT);
    // Level 100 written straight to the hardware reports as 100 - 128 = -28 dB, replacing the
    // remembered value.
    EXPECT_EQ(GetVolume(TOPO_NODE_FRONT_VOLUME, 0), Db(-28));
    // A level beyond the node's range is reported at the range's end.
    Hardware().SetOutVolume(OUT_FRONT, 200, STEREO_SET_BOTH);
    // Level 200 lies beyond the top step, so it is reported as 0 dB.
    EXPECT_EQ(GetVolume(TOPO_NODE_FRONT_VOLUME, 1), Db(0));
}

TEST_F(TopologyTest, MalformedVolumeRequestsAreRefused)
{
    Plug();
    // Stereo nodes accept channels -1, 0 and 1, while mono nodes accept only 0. Nodes without a
    // volume, TOPO_NODE_COUNT and a far-off id all get STATUS_NOT_FOUND rather than an
    // invalid-parameter status.
    const struct {
        ULONG node;
        LONG channel;
        ULONG verb;
        NTSTATUS expected;
    } cases[] = {
        {TOPO_NODE_FRONT_VOLUME, 2, GET, STATUS_INVALID_PARAMETER},
        {TOPO_NODE_FRONT_VOLUME, -2, SET, STATUS_INVALID_PARAMETER},
        {TOPO_NODE_CENTER_VOLUME, 1, GET, STATUS_INVALID_PARAMETER}, // mono nodes: channel 0 only
        {TOPO_NODE_LFE_VOLUME, -1, SET, STATUS_INVALID_PARAMETER},
        {TOPO_NODE_MASTER_VOLUME, 1, SET, STATUS_INVALID_PARAMETER},
        {TOPO_NODE_FRONT_MUTE, 0, GET, STATUS_NOT_FOUND}, // a mute node has no volume
        {TOPO_NODE_AC97_SUM, 0, GET, STATUS_NOT_FOUND},
        {TOPO_NODE_COUNT, 0, GET, STATUS_NOT_FOUND},
        {0xFFFFFFF0u, 0, SET, STATUS_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "node " << c.node << " channel " << c.channel);
        // Db(-10) would move DAC register 0 if a set slipped through, and the check after the loop
        // would catch it.
        LONG value = Db(-10);
        ULONG size = sizeof(value);
        EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, c.verb, c.node, c.channel), &value, &size),
                  c.expected);
    }
    EXPECT_EQ(Dac(0), DacLevel(127)) << "nothing was set";

    // No channel instance, or a value buffer of fewer than 4 bytes.
    LONG value = 0;
    ULONG size = sizeof(value);
    // A node request carries no channel, which the volume property refuses.
    EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, GET, TOPO_NODE_FRONT_VOLUME), &value, &size),
              STATUS_INVALID_PARAMETER);
    USHORT small = 0;
    size = sizeof(small);
    // A USHORT gives a value buffer of only two bytes.
    EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, GET, TOPO_NODE_FRONT_VOLUME, 0), &small, &size),
              STATUS_INVALID_PARAMETER);
}

TEST_F(TopologyTest, VolumeBasicSupportGivesTheSteppedRangeOfTheNode)
{
    Plug();
    // Minima are in 16.16 dB. 0xFFD18000 is -46.5 dB with 1.5 dB steps (0x18000) for the AC'97
    // lines. 0xFF800000 is -128 dB with 1 dB steps for the DAC nodes. The gains start at
    // 0xFFE00020, just above -32 dB, in 1 dB steps. Every maximum is 0.
    const struct {
        ULONG node;
        LONG minimum;
        ULONG step;
    } ranges[] = {
        {TOPO_NODE_CD_VOLUME, LONG(0xFFD18000), 0x18000},  {TOPO_NODE_SPARE_VOLUME, LONG(0xFFD18000), 0x18000},
        {TOPO_NODE_FRONT_VOLUME, LONG(0xFF800000), 0x10000}, {TOPO_NODE_MASTER_VOLUME, LONG(0xFF800000), 0x10000},
        {TOPO_NODE_CD_GAIN, LONG(0xFFE00020), 0x10000},    {TOPO_NODE_SIXTH_GAIN, LONG(0xFFE00020), 0x10000},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.node);
        BasicSupport answer{};
        ULONG size = sizeof(answer);
        ASSERT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, BASIC, r.node), &answer, &size), STATUS_SUCCESS);
        // 72 bytes is the description, the members header and one stepped range: 40 + 16 + 16.
        EXPECT_EQ(size, 72u);
        EXPECT_EQ(answer.description.AccessFlags, 0x203u);
        EXPECT_EQ(answer.description.DescriptionSize, 72u);
        EXPECT_EQ(answer.description.PropTypeSet.Set, KSPROPTYPESETID_General);
        EXPECT_EQ(answer.description.PropTypeSet.Id, VT_I4);
        EXPECT_EQ(answer.description.PropTypeSet.Flags, 0u);
        EXPECT_EQ(answer.description.MembersListCount, 1u);
        EXPECT_EQ(answer.members.MembersFlags, KSPROPERTY_MEMBER_STEPPEDRANGES);
        EXPECT_EQ(answer.members.MembersSize, 16u);
        EXPECT_EQ(answer.members.MembersCount, 1u);
        EXPECT_EQ(answer.members.Flags, 0u);
        EXPECT_EQ(answer.stepping.SteppingDelta, r.step);
        EXPECT_EQ(answer.stepping.Bounds.SignedMinimum, r.minimum);
        EXPECT_EQ(answer.stepping.Bounds.SignedMaximum, 0);
    }

    // Smaller buffers get less of the answer.
    const struct {
        ULONG buffer;
        NTSTATUS status;
        ULONG size;
    } sizes[] = {
        {200, STATUS_SUCCESS, 72},
        {71, STATUS_SUCCESS, 40},
        {40, STATUS_SUCCESS, 40},
        {39, STATUS_SUCCESS, 4},
        {4, STATUS_SUCCESS, 4},
        {3, STATUS_INVALID_DEVICE_REQUEST, 0},
        {0, STATUS_INVALID_DEVICE_REQUEST, 0},
    };
    // The answer is cut at whole parts: 72 or more bytes get all of it, 40 to 71 get the
    // description alone, and 4 to 39 get only the access flags. Below 4 the request fails and size
    // comes back as 0.
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.buffer);
        UCHAR buffer[200] = {};
        ULONG size = c.buffer;
        // A zero-length buffer is sent as a null pointer.
        EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, BASIC, TOPO_NODE_FRONT_VOLUME),
                       c.buffer ? buffer : nullptr, &size),
                  c.status);
        EXPECT_EQ(size, c.size);
        // Whatever part was returned begins with the access flags.
        if (NT_SUCCESS(c.status)) {
            ULONG access = 0;
            std::memcpy(&access, buffer, sizeof(access));
            EXPECT_EQ(access, 0x203u);
        }
    }
}

// ---- Mute -----------------------------------------------------------------------------------

TEST_F(TopologyTest, MuteSetsReachTheConvertersAndReadBack)
{
    Plug();
    enum Codec { DAC, AC97 };
    // In order on one card.
    const struct {
        ULONG node;
        LONG channel;
        LONG value;
        Codec codec;
        unsigned reg;
        uint16_t expected;
        LONG readBack;
    } cases[] = {
        {TOPO_NODE_FRONT_MUTE, 0, 1, DAC, 1, DAC_MUTED, 1},
        {TOPO_NODE_FRONT_MUTE, 0, 0, DAC, 0, DacLevel(127), 0},
        {TOPO_NODE_FRONT_MUTE, -1, 1, DAC, 0, DacLevel(127), 0}, // other channels: no effect
        {TOPO_NODE_FRONT_MUTE, 0, 1, DAC, 0, DAC_MUTED, 1},
        {TOPO_NODE_FRONT_MUTE, 1, 0, DAC, 0, DAC_MUTED, 1},
        {TOPO_NODE_FRONT_MUTE, -1, 0, DAC, 1, DAC_MUTED, 1},
        {TOPO_NODE_FRONT_MUTE, 0, 0x100, DAC, 0, DacLevel(127), 0}, // the flag is the low byte
        {TOPO_NODE_FRONT_MUTE, 0, 0x101, DAC, 1, DAC_MUTED, 1},
        {TOPO_NODE_FRONT_MUTE, 0, 0, DAC, 1, DacLevel(127), 0},
        {TOPO_NODE_MASTER_MUTE, 0, 1, DAC, 9, DAC_MUTED, 1},     // master mute: registers 8 and 9
        {TOPO_NODE_CENTER_MUTE, 0, 1, DAC, 4, DAC_MUTED, 1},
        {TOPO_NODE_BS_MUTE, 0, 1, DAC, 7, DAC_MUTED, 1},
        {TOPO_NODE_CD_MUTE, 0, 1, AC97, AC97_CD, 0x8000, 1},
        {TOPO_NODE_CD_MUTE, 0, 0, AC97, AC97_CD, 0x0808, 0},
        {TOPO_NODE_MIC_MUTE, 0, 1, AC97, AC97_MIC, 0x8000, 1},
        {TOPO_NODE_LINE_MUTE, 0, 1, AC97, AC97_LINE, 0x8000, 1},
        {TOPO_NODE_AUX_MUTE, 0, 1, AC97, AC97_AUX, 0x8000, 1},
    };
    // Only channel 0 moves a mute, and it covers the pair: case 0 checks register 1 after a set on
    // channel 0. Sets on channels 1 and -1 succeed but leave the state alone. Only the low byte
    // counts, so 0x100 unmutes and 0x101 mutes. Get reads channel 0.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUTE, c.node, c.channel, c.value), STATUS_SUCCESS);
        EXPECT_EQ(c.codec == DAC ? Dac(c.reg) : Ac97(c.reg), c.expected);
        EXPECT_EQ(Get(KSPROPERTY_AUDIO_MUTE, c.node), c.readBack);
    }
    // After the loop master mute is still on, which shows on DAC register 8 and in the hardware's
    // outMute.
    EXPECT_EQ(Dac(8), DAC_MUTED);
    EXPECT_EQ(Hardware().outMute[OUT_MASTER], 1u);
}

TEST_F(TopologyTest, MuteNodesWithoutAControlAreNeverMuted)
{
    Plug();
    // Both nodes accept a SET but always read 0.
    for (const ULONG node : {ULONG(TOPO_NODE_SPARE_MUTE), ULONG(TOPO_NODE_SPDIF_IN_MUTE)}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(Get(KSPROPERTY_AUDIO_MUTE, node), 0);
        EXPECT_EQ(Set(KSPROPERTY_AUDIO_MUTE, node, 0, 1), STATUS_SUCCESS);
        EXPECT_EQ(Get(KSPROPERTY_AUDIO_MUTE, node), 0);
    }
}

TEST_F(TopologyTest, MalformedMuteRequestsAreRefused)
{
    Plug();
    // Mono mute nodes take channel 0 only; volume and mux nodes have no mute at all.
    const struct {
        ULONG node;
        LONG channel;
        ULONG verb;
        NTSTATUS expected;
    } cases[] = {
        {TOPO_NODE_CENTER_MUTE, 1, SET, STATUS_INVALID_PARAMETER}, // mono nodes: channel 0 only
        {TOPO_NODE_LFE_MUTE, -1, GET, STATUS_INVALID_PARAMETER},
        {TOPO_NODE_MASTER_MUTE, 1, SET, STATUS_INVALID_PARAMETER},
        {TOPO_NODE_FRONT_VOLUME, 0, GET, STATUS_NOT_FOUND},
        {TOPO_NODE_RECORD_MUX, 0, GET, STATUS_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "node " << c.node << " channel " << c.channel);
        LONG value = 1;
        ULONG size = sizeof(value);
        EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_MUTE, c.verb, c.node, c.channel), &value, &size), c.expected);
    }
    LONG value = 1;
    ULONG size = sizeof(value);
    // A node request without a channel is refused for a SET.
    EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_MUTE, SET, TOPO_NODE_FRONT_MUTE), &value, &size),
              STATUS_INVALID_PARAMETER);
    UCHAR small = 1;
    size = sizeof(small);
    // A one-byte value buffer is refused as well.
    EXPECT_EQ(Send(ChannelRequest(KSPROPERTY_AUDIO_MUTE, SET, TOPO_NODE_FRONT_MUTE, 0), &small, &size),
              STATUS_INVALID_PARAMETER);
    // None of the refused sets reached the hardware or the DAC.
    EXPECT_EQ(Hardware().outMute[OUT_CENTER], 0u);
    EXPECT_EQ(Dac(0), DacLevel(127));
}

// ---- Record selector ---------------------------------------------------------------------

TEST_F(TopologyTest, TheSelectorSwitchesTheAdcInput)
{
    Plug();
    // Start leaves the sixth input selected.
    EXPECT_EQ(Get(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX), LONG(RECORD_SOURCE_SIXTH));
    // Each source writes its own value into the ADC select register, and only the S/PDIF source
    // sets recordFromSpdif.
    const struct {
        ULONG source;
        uint16_t adcSelect;
        bool fromSpdif;
    } cases[] = {
        {RECORD_SOURCE_CD, 0x00, false},   {RECORD_SOURCE_LINE, 0x22, false}, {RECORD_SOURCE_AUX, 0x11, false},
        {RECORD_SOURCE_MIC, 0x33, false},  {RECORD_SOURCE_SPDIF, 0x05, true}, {RECORD_SOURCE_SIXTH, 0x44, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, LONG(c.source)), STATUS_SUCCESS);
        EXPECT_EQ(Dac(ADC_SELECT), c.adcSelect);
        EXPECT_EQ(Hardware().recordFromSpdif != 0, c.fromSpdif);
        EXPECT_EQ(Get(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX), LONG(c.source));
    }

    // Selecting the line input brings back its gain, set before through its node.
    ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_LINE), STATUS_SUCCESS);
    // -25 dB is 7 steps above the gain minimum of just under -32 dB, so the ADC's left gain reads
    // 7.
    ASSERT_EQ(SetVolume(TOPO_NODE_LINE_GAIN, 0, Db(-25)), STATUS_SUCCESS);
    EXPECT_EQ(Dac(ADC_GAIN_LEFT), 7u);
    ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_MIC), STATUS_SUCCESS);
    // Switching away and back restores the line gain from what was stored for it.
    ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_LINE), STATUS_SUCCESS);
    EXPECT_EQ(Dac(ADC_GAIN_LEFT), 7u);
    EXPECT_EQ(GetVolume(TOPO_NODE_LINE_GAIN, 0), Db(-25));

    // A gain set for a source that is not selected is kept, read back as set, and
    // reaches the ADC when its source is selected.
    const struct {
        ULONG node;
        LONG channel;
        LONG value;
        ULONG source;
        unsigned reg;
        uint16_t gain;
    } waiting[] = {
        {TOPO_NODE_CD_GAIN, 0, Db(-5), RECORD_SOURCE_CD, ADC_GAIN_LEFT, 27},
        {TOPO_NODE_MIC_GAIN, 1, Db(-30.2), RECORD_SOURCE_MIC, ADC_GAIN_RIGHT, 2},
        {TOPO_NODE_SIXTH_GAIN, 0, Db(-1), RECORD_SOURCE_SIXTH, ADC_GAIN_LEFT, 31},
    };
    // Traces: -5 dB is 27 steps above the minimum, -30.2 dB rounds to 2 on the right, and -1 dB
    // gives 31. Each gain waits while line stays selected, reaches the ADC once its own source is
    // selected, and every pass ends by selecting line again.
    for (const auto& w : waiting) {
        SCOPED_TRACE(w.node);
        ASSERT_EQ(SetVolume(w.node, w.channel, w.value), STATUS_SUCCESS);
        EXPECT_EQ(Dac(ADC_GAIN_LEFT), 7u) << "the line input's gain stays on the ADC";
        EXPECT_EQ(GetVolume(w.node, w.channel), w.value);
        ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, LONG(w.source)), STATUS_SUCCESS);
        EXPECT_EQ(Dac(w.reg), w.gain);
        EXPECT_EQ(GetVolume(w.node, w.channel), w.value);
        ASSERT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_LINE), STATUS_SUCCESS);
    }

    // Values that are no selector input are refused and change nothing.
    for (const LONG bad : {0, 7, -1}) {
        SCOPED_TRACE(bad);
        // 0 and 7 lie just outside the range 1 to 6 that basic support reports, and -1 is refused
        // too.
        EXPECT_EQ(Set(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, bad), STATUS_INVALID_PARAMETER);
    }
    // The refusals left line selected, with its value still in the ADC select register.
    EXPECT_EQ(Get(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX), LONG(RECORD_SOURCE_LINE));
    EXPECT_EQ(Dac(ADC_SELECT), 0x22u);
    USHORT small = 1;
    ULONG size = sizeof(small);
    // A two-byte buffer is too small for a GET of the mux source.
    EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_MUX_SOURCE, GET, TOPO_NODE_RECORD_MUX), &small, &size),
              STATUS_INVALID_PARAMETER);
}

TEST_F(TopologyTest, SelectorBasicSupportGivesTheInputPins)
{
    Plug();
    // Laid out as description, members header and one LONG range, the reply that a MEMBER_RANGES
    // answer carries.
    struct {
        KSPROPERTY_DESCRIPTION description;
        KSPROPERTY_MEMBERSHEADER members;
        KSPROPERTY_BOUNDS_LONG bounds;
    } answer{};
    ULONG size = sizeof(answer);
    ASSERT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_MUX_SOURCE, BASIC, TOPO_NODE_RECORD_MUX), &answer, &size),
              STATUS_SUCCESS);
    EXPECT_EQ(size, sizeof(answer));
    EXPECT_EQ(answer.description.AccessFlags, 0x203u);
    EXPECT_EQ(answer.description.DescriptionSize, sizeof(answer));
    EXPECT_EQ(answer.description.PropTypeSet.Id, VT_UI4);
    EXPECT_EQ(answer.members.MembersFlags, KSPROPERTY_MEMBER_RANGES);
    // The selector's values run from 1 to 6, one for each source.
    EXPECT_EQ(answer.bounds.UnsignedMinimum, 1u);
    EXPECT_EQ(answer.bounds.UnsignedMaximum, 6u);

    // Support needs no data: a buffer too small for the access flags gets none.
    for (const ULONG buffer : {0u, 3u}) {
        SCOPED_TRACE(buffer);
        UCHAR bytes[4] = {};
        size = buffer;
        EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_MUX_SOURCE, BASIC, TOPO_NODE_RECORD_MUX),
                       buffer ? bytes : nullptr, &size),
                  STATUS_SUCCESS);
        // The request succeeds, but no bytes are written.
        EXPECT_EQ(size, 0u);
    }
}

// ---- CPU resources --------------------------------------------------------------------------

TEST_F(TopologyTest, EveryNodeRunsOnTheCard)
{
    Plug();
    // Every node is asked, including the sums, the mutes and the mux.
    for (ULONG node = 0; node < TOPO_NODE_COUNT; ++node) {
        SCOPED_TRACE(node);
        ULONG value = 0x5A5A5A5A;
        ULONG size = sizeof(value);
        ASSERT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_CPU_RESOURCES, GET, node), &value, &size), STATUS_SUCCESS);
        EXPECT_EQ(value, KSAUDIO_CPU_RESOURCES_NOT_HOST_CPU);
        EXPECT_EQ(size, sizeof(ULONG));
    }
    USHORT small = 0;
    ULONG size = sizeof(small);
    // A two-byte buffer gets STATUS_BUFFER_TOO_SMALL, and size comes back holding the four bytes
    // the value needs.
    EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_CPU_RESOURCES, GET, TOPO_NODE_MAIN_SUM), &small, &size),
              STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, sizeof(ULONG));
    ULONG value = 0;
    size = sizeof(value);
    // The property cannot be set on any node.
    EXPECT_EQ(Send(NodeRequest(KSPROPERTY_AUDIO_CPU_RESOURCES, SET, TOPO_NODE_MAIN_SUM), &value, &size),
              STATUS_INVALID_DEVICE_REQUEST);
}

// ---- Board models and events ----------------------------------------------------------------

TEST_F(TopologyTest, TheBackSurroundNodeAnswersOnBothModels)
{
    // Card 0 is the 7.1 model and card 1 the 5.1 model, and each iteration plugs a new card.
    for (size_t i = 0; i < 2; ++i) {
        sim::BoardConfig config;
        config.boardId = i == 0 ? SSID_71_MODEL : SSID_51_MODEL;
        ASSERT_EQ(PlugCard(config), STATUS_SUCCESS);
        LONG value = Db(-40);
        ULONG size = sizeof(value);
        // The request is built and sent directly so that it reaches card i rather than the
        // fixture's default card.
        const KSNODEPROPERTY_AUDIO_CHANNEL request =
            ChannelRequest(KSPROPERTY_AUDIO_VOLUMELEVEL, SET, TOPO_NODE_BS_VOLUME, 0);
        ASSERT_EQ(portcls::SendPropertyRequest(Card(i).FunctionalDevice(), u"Topology", &request, sizeof(request),
                                               &value, &size),
                  STATUS_SUCCESS);
        // -40 dB is step 128 - 40 = 88. It shows on DAC register 6 and in the hardware's left back
        // surround volume, even though the 5.1 filter has no back surround connection.
        EXPECT_EQ(DacRegister(Board(i), 6), DacLevel(88)) << "the BS pair is programmed on both models";
        EXPECT_EQ(Hardware(i).GetOutVolume(OUT_BACK_SURROUND, STEREO_LEFT_SIDE), 88u);
    }
}

TEST_F(TopologyTest, ChangesAreSignalledToSubscribers)
{
    Plug();
    std::vector<portcls::PortEvent> events;
    // The callback appends each event to events, and a subscription id of 0 would mean failure.
    const ULONG subscription =
        portcls::SubscribeEvents(Fdo(), u"Topology", [&](const portcls::PortEvent& event) { events.push_back(event); });
    ASSERT_NE(subscription, 0u);

    const struct {
        ULONG id;
        ULONG node;
        LONG channel;
        LONG value;
        bool signalled;
    } cases[] = {
        {KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, 0, Db(-10), true},
        {KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, 0, Db(-10), false}, // no change
        {KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, 1, Db(-10), true},
        {KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_CD_VOLUME, 0, Db(-9), true},
        {KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_SPARE_VOLUME, 0, Db(-9), true},
        {KSPROPERTY_AUDIO_MUTE, TOPO_NODE_MASTER_MUTE, 0, 1, true},
        {KSPROPERTY_AUDIO_MUTE, TOPO_NODE_MASTER_MUTE, 0, 1, false},
        {KSPROPERTY_AUDIO_MUTE, TOPO_NODE_SPDIF_IN_MUTE, 0, 1, false}, // controls nothing
        {KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_MIC, true},
        {KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_MIC, false},
        {KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, 9, false}, // refused
    };
    // events is cleared before each set so that each case sees only its own events. A set that
    // changes nothing, one on a node that controls nothing, or a refused one signals nothing.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        events.clear();
        // The status is not checked, since the refused mux value 9 is one of the cases.
        Set(c.id, c.node, c.channel, c.value);
        ASSERT_EQ(events.size(), c.signalled ? 1u : 0u);
        if (c.signalled) {
            EXPECT_EQ(events[0].set, KSEVENTSETID_AudioControlChange);
            EXPECT_EQ(events[0].id, ULONG(KSEVENT_CONTROL_CHANGE));
            EXPECT_TRUE(events[0].nodeEvent);
            // The event names the node that changed and is a node event, not a pin event.
            EXPECT_EQ(events[0].nodeId, c.node);
            EXPECT_FALSE(events[0].pinEvent);
        }
    }

    // Reads signal nothing.
    events.clear();
    GetVolume(TOPO_NODE_FRONT_VOLUME);
    Get(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX);
    EXPECT_TRUE(events.empty());
    // Ends the subscription before events, which the callback captures by reference, goes out of
    // scope.
    portcls::UnsubscribeEvents(Fdo(), u"Topology", subscription);
}

} // namespace
} // namespace krv5test
