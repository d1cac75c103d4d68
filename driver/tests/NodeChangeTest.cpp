// Node-change events on the topology filter whatever changes a node's value: the
// control device, a settings load, the return to full power. Every action is checked
// two ways: the nodes named by the table, and the nodes whose value a client reads
// differently afterwards; both must equal the nodes signalled.
#include "driver/tests/CardFixture.h"
#include "driver/topology/MiniportTopology.h"

#include "common/ControlProtocol.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Pnp.h"
#include "platform/portcls/host/PortClsKs.h"
#include "platform/portcls/testsupport/KsRequests.h"

#include <algorithm>
#include <array>
#include <vector>

namespace krv5test {
namespace {

constexpr LONG Db(double db)
{
    return static_cast<LONG>(db * 65536.0);
}

// What a client reads of a node: volume left and right, mute, selector; a refused
// read reads as this.
constexpr LONG NONE = 0x5A5A5A5A;
using NodeValues = std::array<std::array<LONG, 4>, TOPO_NODE_COUNT>;
using Nodes = std::vector<ULONG>;

class NodeChangeTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
        ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file_), STATUS_SUCCESS);
        card_ = FirstCardId(file_);
        subscription_ = portcls::SubscribeEvents(Fdo(), u"Topology",
                                                 [this](const portcls::PortEvent& event) { events_.push_back(event); });
        ASSERT_NE(subscription_, 0u);
    }

    void TearDown() override
    {
        portcls::UnsubscribeEvents(Fdo(), u"Topology", subscription_);
        if (file_ != nullptr) {
            EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
        }
    }

    PDEVICE_OBJECT Fdo() { return Card().FunctionalDevice(); }

    NTSTATUS Property(ULONG id, ULONG verb, ULONG node, LONG channel, LONG* value)
    {
        ULONG size = sizeof(*value);
        return kstest::SendProperty(Fdo(), u"Topology", kstest::ChannelRequest(id, verb, node, channel), value,
                                    &size);
    }

    LONG Read(ULONG id, ULONG node, LONG channel)
    {
        LONG value = NONE;
        return NT_SUCCESS(Property(id, KSPROPERTY_TYPE_GET, node, channel, &value)) ? value : NONE;
    }

    void Write(ULONG id, ULONG node, LONG channel, LONG value)
    {
        ASSERT_EQ(Property(id, KSPROPERTY_TYPE_SET, node, channel, &value), STATUS_SUCCESS);
    }

    NodeValues ReadAll()
    {
        NodeValues values{};
        for (ULONG node = 0; node < TOPO_NODE_COUNT; ++node) {
            values[node] = {Read(KSPROPERTY_AUDIO_VOLUMELEVEL, node, 0), Read(KSPROPERTY_AUDIO_VOLUMELEVEL, node, 1),
                            Read(KSPROPERTY_AUDIO_MUTE, node, 0), Read(KSPROPERTY_AUDIO_MUX_SOURCE, node, 0)};
        }
        return values;
    }

    static Nodes Differing(const NodeValues& before, const NodeValues& after)
    {
        Nodes nodes;
        for (ULONG node = 0; node < TOPO_NODE_COUNT; ++node) {
            if (before[node] != after[node]) {
                nodes.push_back(node);
            }
        }
        return nodes;
    }

    // The nodes signalled since the last call, each once, in order.
    Nodes TakeSignalled()
    {
        Nodes nodes;
        for (const portcls::PortEvent& event : events_) {
            EXPECT_EQ(event.set, KSEVENTSETID_AudioControlChange);
            EXPECT_EQ(event.id, ULONG(KSEVENT_CONTROL_CHANGE));
            EXPECT_TRUE(event.nodeEvent);
            EXPECT_FALSE(event.pinEvent);
            EXPECT_EQ(std::count(nodes.begin(), nodes.end(), event.nodeId), 0) << "node " << event.nodeId;
            nodes.push_back(event.nodeId);
        }
        events_.clear();
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }

    NTSTATUS Control(ULONG code, ULONG value, ULONG index = 0, ULONG mode = 0)
    {
        ICEAPI_PARAM record = {};
        record.card = card_;
        record.set = 1;
        record.index = index;
        record.mode = mode;
        record.value = value;
        return kernel::DeviceIoControl(file_, code, &record, sizeof record, &record, sizeof record).status;
    }

    NTSTATUS SetPower(DEVICE_POWER_STATE state) { return kernel::SetDevicePowerState(Card().PhysicalDevice(), state); }

    // Runs action and checks that exactly `expected` is signalled, and that these are
    // the nodes a client now reads differently.
    template <class Action>
    void ExpectSignalled(Action action, const Nodes& expected)
    {
        const NodeValues before = ReadAll();
        TakeSignalled();
        action();
        EXPECT_EQ(TakeSignalled(), expected);
        EXPECT_EQ(Differing(before, ReadAll()), expected);
    }

    PFILE_OBJECT file_ = nullptr;
    ULONG card_ = 0;
    ULONG subscription_ = 0;
    std::vector<portcls::PortEvent> events_;
};

TEST_F(NodeChangeTest, ControlDeviceChangesAreSignalledForTheNodesTheyMove)
{
    const struct {
        ULONG code;
        ULONG index;
        ULONG mode;
        ULONG value;
        Nodes nodes;
    } cases[] = {
        {ICEAPI_OUT_VOLUME, ICEAPI_OUT_FRONT, STEREO_SET_BOTH, 40, {TOPO_NODE_FRONT_VOLUME}},
        {ICEAPI_OUT_VOLUME, ICEAPI_OUT_FRONT, STEREO_SET_BOTH, 40, {}}, // no change
        {ICEAPI_OUT_VOLUME, ICEAPI_OUT_REAR, STEREO_SET_RIGHT, 12, {TOPO_NODE_REAR_VOLUME}},
        {ICEAPI_OUT_VOLUME, ICEAPI_OUT_MASTER, STEREO_SET_LEFT, 30, {TOPO_NODE_MASTER_VOLUME}},
        {ICEAPI_OUT_VOLUME, ICEAPI_OUT_LFE, STEREO_SET_RIGHT, 9, {}}, // a mono node shows only its left byte
        {ICEAPI_OUT_VOLUME, OUT_BACK_SURROUND, STEREO_SET_BOTH, 50, {TOPO_NODE_BS_VOLUME}},
        {ICEAPI_FRONTJACK, 0, 0, 1, {}},
        {ICEAPI_SAMPLE_RATE, 0, 0, 48000, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::Message() << "case " << i);
        ExpectSignalled([&] { ASSERT_EQ(Control(c.code, c.value, c.index, c.mode), STATUS_SUCCESS); }, c.nodes);
    }
}

TEST_F(NodeChangeTest, AValueSetByAClientGivesWayToAControlDeviceChange)
{
    Write(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, -1, Db(-10.3));
    EXPECT_EQ(Read(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, 0), Db(-10.3));
    // -10.3 dB is level 118; moving away and back leaves the level, not the value set.
    const struct {
        ULONG level;
        LONG reads;
    } steps[] = {{100, Db(-28)}, {118, Db(-10)}};
    for (const auto& step : steps) {
        ExpectSignalled(
            [&] { ASSERT_EQ(Control(ICEAPI_OUT_VOLUME, step.level, ICEAPI_OUT_FRONT, STEREO_SET_BOTH), STATUS_SUCCESS); },
            {TOPO_NODE_FRONT_VOLUME});
        EXPECT_EQ(Read(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, 0), step.reads);
        EXPECT_EQ(Read(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_FRONT_VOLUME, 1), step.reads);
    }
}

TEST_F(NodeChangeTest, ASettingsLoadSignalsTheNodesItChanges)
{
    CHardware& hardware = Hardware();
    CAdapterCommon& adapter = *hardware.adapter;
    // Saved values that differ from the card's in the rear volume and the CD mute only.
    const USHORT rear = hardware.outVolume[OUT_REAR];
    hardware.SetOutVolume(OUT_REAR, 0x21, STEREO_SET_BOTH);
    hardware.SetAc97Mute(AC97_LINE_CD, TRUE);
    adapter.SaveSettings();
    hardware.RestoreOutVolume(OUT_REAR, rear);
    hardware.SetAc97Mute(AC97_LINE_CD, FALSE);

    ExpectSignalled([&] { adapter.LoadSettings(); }, {TOPO_NODE_CD_MUTE, TOPO_NODE_REAR_VOLUME});
    ExpectSignalled([&] { adapter.LoadSettings(); }, {});
}

TEST_F(NodeChangeTest, ReturningToFullPowerChangesNoNodeAndSignalsNone)
{
    // The card comes back as it was left, record source and gains included.
    Write(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, RECORD_SOURCE_MIC);
    Write(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_MIC_GAIN, 0, Db(-10)); // not the start-up gain
    Write(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_CD_GAIN, 1, Db(-20.5)); // a source not selected
    Write(KSPROPERTY_AUDIO_MUTE, TOPO_NODE_REAR_MUTE, 0, 1);

    ExpectSignalled([&] { ASSERT_EQ(SetPower(PowerDeviceD3), STATUS_SUCCESS); }, {});
    ExpectSignalled([&] { ASSERT_EQ(SetPower(PowerDeviceD0), STATUS_SUCCESS); }, {});
    EXPECT_EQ(Read(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0), LONG(RECORD_SOURCE_MIC));
    EXPECT_EQ(Read(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_MIC_GAIN, 0), Db(-10));
    EXPECT_EQ(Read(KSPROPERTY_AUDIO_VOLUMELEVEL, TOPO_NODE_CD_GAIN, 1), Db(-20.5));
    EXPECT_EQ(Read(KSPROPERTY_AUDIO_MUTE, TOPO_NODE_REAR_MUTE, 0), 1);
}

} // namespace
} // namespace krv5test
