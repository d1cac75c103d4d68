// The settings' way to the registry file and back: a change is saved before the
// system thread's cycle ends, and the next start of the card brings back every
// setting a client made.
#include "driver/tests/CardFixture.h"
#include "driver/adapter/AdapterCommon.h"
#include "driver/topology/MiniportTopology.h"
#include "driver/wave/WaveTables.h"

#include "common/ControlProtocol.h"
#include "platform/kernel/host/Clock.h"
#include "platform/kernel/host/IoManager.h"
#include "platform/kernel/host/Pnp.h"
#include "platform/kernel/host/Registry.h"
#include "platform/kernel/host/Strings.h"
#include "platform/portcls/host/PortClsKs.h"
#include "platform/portcls/testsupport/KsRequests.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace krv5test {
namespace {

constexpr ULONGLONG MILLISECOND = kernel::kTicksPerMillisecond;
constexpr ULONGLONG THREAD_CYCLE = 250 * MILLISECOND;

// Converter registers as the board decodes them.
constexpr unsigned AC97_CD = 0x12, AC97_AUX = 0x16, AC97_LINE = 0x10, AC97_MIC = 0x0E;
constexpr uint16_t AC97_MUTED = 0x8000;
constexpr unsigned ADC_GAIN_LEFT = 0x19, ADC_GAIN_RIGHT = 0x1A;
constexpr unsigned RECEIVER_INPUT = 2;

// The registry is kept in a file of the test's own, as the card host keeps it.
class SettingsPersistenceTest : public CardTest {
protected:
    void SetUp() override
    {
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("krv5-settings-" + std::to_string(getpid()) + ".reg");
        std::filesystem::remove(path_);
        ASSERT_EQ(kernel::Registry::Open(path_.string()), STATUS_SUCCESS);
        CardTest::SetUp();
    }

    void TearDown() override
    {
        kernel::Registry::Close();
        std::filesystem::remove(path_);
    }

    std::optional<ULONG> Saved(std::u16string_view name)
    {
        return kernel::Registry::QueryDword(Card().SettingsKeyPath(), name);
    }

    // A stop waits for the card's system thread, which ends at the end of its cycle.
    std::filesystem::path path_;
};

TEST_F(SettingsPersistenceTest, AChangeAnywhereInTheCycleIsSavedWithin250Milliseconds)
{
    ASSERT_EQ(PlugCard(), STATUS_SUCCESS);
    // The start-up's own save; from here on the cycles start on multiples of 250 ms.
    ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));

    const struct {
        ULONGLONG phase; // into the cycle
        std::function<void(CHardware&)> change;
        const char16_t* name;
        ULONG saved;
    } cases[] = {
        {0, [](CHardware& hw) { hw.SetOutMute(OUT_CENTER, 1); }, u"WMCenterMute", 1},
        {60 * MILLISECOND, [](CHardware& hw) { hw.SetAc97Mute(AC97_LINE_LINE, 1); }, u"AC97LineMute", 1},
        {90 * MILLISECOND,
         [](CHardware& hw) { hw.SetAc97Volume(AC97_LINE_AUX, 0x11, STEREO_SET_BOTH); },
         u"AC97AuxVol",
         0x1111},
        {120 * MILLISECOND, [](CHardware& hw) { hw.SetSampleRate(96000); }, u"InternalSamplerate", 96000},
        {180 * MILLISECOND, [](CHardware& hw) { hw.SetSpdifConfig(0x10004); }, u"SPDIFConfig", 0x10004},
        {240 * MILLISECOND,
         [](CHardware& hw) { hw.SetOutVolume(OUT_BACK_SURROUND, 0x22, STEREO_SET_BOTH); },
         u"WMBSVol",
         0x2222},
    };
    ULONGLONG phase = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(kernel::ToUtf8(c.name));
        ASSERT_TRUE(kernel::RunVirtualTime(c.phase - phase));
        phase = c.phase;

        c.change(Hardware());
        EXPECT_NE(Saved(c.name), c.saved) << "the system thread saves it, not the change";
        ASSERT_TRUE(kernel::RunVirtualTime(THREAD_CYCLE));
        EXPECT_EQ(Saved(c.name), c.saved);
    }
}

// ---- Round trip of every setting ------------------------------------------------------

// A card driven as its clients drive it: mixer requests on the topology and wave
// filters, card requests on the control device.
class SettingsRoundTripTest : public SettingsPersistenceTest {
protected:
    void TearDown() override
    {
        CloseControl();
        SettingsPersistenceTest::TearDown();
    }

public:
    // For the table's rows, which act on the fixture from outside.
    using CardTest::Board;
    using CardTest::Hardware;

    void OpenControl()
    {
        ASSERT_EQ(kernel::OpenDevice("\\\\.\\KRV5Cntrl", &file_), STATUS_SUCCESS);
        card_ = FirstCardId(file_);
    }

    void CloseControl()
    {
        if (file_ != nullptr) {
            EXPECT_EQ(kernel::CloseDevice(file_), STATUS_SUCCESS);
            file_ = nullptr;
        }
    }

    // A card request; returns the record's value as replied.
    ULONG Control(ULONG code, ULONG set, ULONG value = 0, ULONG index = 0, ULONG mode = 0)
    {
        ICEAPI_PARAM record = {};
        record.card = card_;
        record.set = set;
        record.index = index;
        record.mode = mode;
        record.value = value;
        EXPECT_EQ(kernel::DeviceIoControl(file_, code, &record, sizeof record, &record, sizeof record).status,
                  STATUS_SUCCESS)
            << std::hex << code;
        return record.value;
    }

    ULONG AsioWord(ULONG code, ULONG value = 0)
    {
        ICEAPI_PARAM record = {};
        record.value = value;
        ULONG word = 0;
        EXPECT_EQ(kernel::DeviceIoControl(file_, code, &record, sizeof record, &word, sizeof word).status,
                  STATUS_SUCCESS)
            << std::hex << code;
        return word;
    }

    void Node(ULONG id, ULONG node, LONG channel, LONG value)
    {
        KSNODEPROPERTY_AUDIO_CHANNEL request = kstest::ChannelRequest(id, KSPROPERTY_TYPE_SET, node, channel);
        ULONG size = sizeof(value);
        EXPECT_EQ(portcls::SendPropertyRequest(Card().FunctionalDevice(), u"Topology", &request, sizeof(request),
                                               &value, &size),
                  STATUS_SUCCESS)
            << "node " << node;
    }

    void SetSpeakers(ULONG mask)
    {
        KSNODEPROPERTY request = kstest::NodeRequest(KSPROPERTY_AUDIO_CHANNEL_CONFIG, KSPROPERTY_TYPE_SET, WAVE_NODE_DAC);
        ULONG size = sizeof(mask);
        EXPECT_EQ(portcls::SendPropertyRequest(Card().FunctionalDevice(), u"Wave", &request, sizeof(request), &mask,
                                               &size),
                  STATUS_SUCCESS);
    }

    // Record gains and AC'97 levels as the nodes take them: a whole number of steps.
    void Ac97Level(ULONG node, UCHAR left, UCHAR right)
    {
        Node(KSPROPERTY_AUDIO_VOLUMELEVEL, node, 0, TOPO_VOLUME_MAX - LONG(left) * AC97_VOLUME_STEP);
        Node(KSPROPERTY_AUDIO_VOLUMELEVEL, node, 1, TOPO_VOLUME_MAX - LONG(right) * AC97_VOLUME_STEP);
    }
    void RecordGain(ULONG node, UCHAR left, UCHAR right)
    {
        Node(KSPROPERTY_AUDIO_VOLUMELEVEL, node, 0, RECORD_GAIN_MIN + LONG(left) * RECORD_GAIN_STEP);
        Node(KSPROPERTY_AUDIO_VOLUMELEVEL, node, 1, RECORD_GAIN_MIN + LONG(right) * RECORD_GAIN_STEP);
    }
    void OutLevel(ULONG channel, UCHAR left, UCHAR right)
    {
        Control(ICEAPI_OUT_VOLUME, 1, left, channel, STEREO_SET_LEFT);
        Control(ICEAPI_OUT_VOLUME, 1, right, channel, STEREO_SET_RIGHT);
    }
    void Mute(ULONG node, LONG on) { Node(KSPROPERTY_AUDIO_MUTE, node, 0, on); }
    void Select(ULONG source) { Node(KSPROPERTY_AUDIO_MUX_SOURCE, TOPO_NODE_RECORD_MUX, 0, LONG(source)); }

    uint16_t Dac(unsigned reg) { return DacRegister(Board(), reg); }
    uint16_t Ac97(unsigned reg) { return Ac97Register(Board(), reg); }

    PFILE_OBJECT file_ = nullptr;
    ULONG card_ = 0;
};

// Every value differs from its start-up default, and each name's value from the
// names next to it, so that a name saved or loaded for another control shows.
TEST_F(SettingsRoundTripTest, EverySettingComesBackOnTheNextStartOfTheCard)
{
    using Self = SettingsRoundTripTest;
    // A muted line or channel hides its level: a level is read back after its mute
    // is lifted, so the mutes come first.
    const struct {
        const char16_t* name;
        std::function<void(Self&)> write;
        std::function<void(Self&)> check;
    } settings[] = {
        {u"AC97CDMute", [](Self& t) { t.Mute(TOPO_NODE_CD_MUTE, 1); },
         [](Self& t) { EXPECT_EQ(t.Ac97(AC97_CD), AC97_MUTED); }},
        {u"AC97LineMute", [](Self& t) { t.Mute(TOPO_NODE_LINE_MUTE, 1); },
         [](Self& t) { EXPECT_EQ(t.Ac97(AC97_LINE), AC97_MUTED); }},
        {u"AC97AuxMute", [](Self& t) { t.Mute(TOPO_NODE_AUX_MUTE, 1); },
         [](Self& t) { EXPECT_EQ(t.Ac97(AC97_AUX), AC97_MUTED); }},
        {u"AC97MicMute", [](Self& t) { t.Mute(TOPO_NODE_MIC_MUTE, 1); },
         [](Self& t) { EXPECT_EQ(t.Ac97(AC97_MIC), AC97_MUTED); }},
        {u"AC97MicVol", [](Self& t) { t.Ac97Level(TOPO_NODE_MIC_VOLUME, 9, 10); },
         [](Self& t) {
             t.Mute(TOPO_NODE_MIC_MUTE, 0);
             EXPECT_EQ(t.Ac97(AC97_MIC), 0x0A09);
         }},
        {u"AC97LineVol", [](Self& t) { t.Ac97Level(TOPO_NODE_LINE_VOLUME, 6, 7); },
         [](Self& t) {
             t.Mute(TOPO_NODE_LINE_MUTE, 0);
             EXPECT_EQ(t.Ac97(AC97_LINE), 0x0706);
         }},
        {u"AC97AuxVol", [](Self& t) { t.Ac97Level(TOPO_NODE_AUX_VOLUME, 4, 5); },
         [](Self& t) {
             t.Mute(TOPO_NODE_AUX_MUTE, 0);
             EXPECT_EQ(t.Ac97(AC97_AUX), 0x0504);
         }},
        {u"AC97CDVol", [](Self& t) { t.Ac97Level(TOPO_NODE_CD_VOLUME, 2, 3); },
         [](Self& t) {
             t.Mute(TOPO_NODE_CD_MUTE, 0);
             EXPECT_EQ(t.Ac97(AC97_CD), 0x0302);
         }},
        {u"WMMasterMute", [](Self& t) { t.Mute(TOPO_NODE_MASTER_MUTE, 1); },
         [](Self& t) {
             EXPECT_EQ(t.Dac(8), DAC_MUTED);
             EXPECT_EQ(t.Dac(9), DAC_MUTED);
         }},
        {u"WMFrontMute", [](Self& t) { t.Mute(TOPO_NODE_FRONT_MUTE, 1); },
         [](Self& t) {
             EXPECT_EQ(t.Dac(0), DAC_MUTED);
             EXPECT_EQ(t.Dac(1), DAC_MUTED);
         }},
        {u"WMRearMute", [](Self& t) { t.Mute(TOPO_NODE_REAR_MUTE, 1); },
         [](Self& t) {
             EXPECT_EQ(t.Dac(2), DAC_MUTED);
             EXPECT_EQ(t.Dac(3), DAC_MUTED);
         }},
        {u"WMCenterMute", [](Self& t) { t.Mute(TOPO_NODE_CENTER_MUTE, 1); },
         [](Self& t) { EXPECT_EQ(t.Dac(4), DAC_MUTED); }},
        {u"WMLFEMute", [](Self& t) { t.Mute(TOPO_NODE_LFE_MUTE, 1); },
         [](Self& t) { EXPECT_EQ(t.Dac(5), DAC_MUTED); }},
        {u"WMBSMute", [](Self& t) { t.Mute(TOPO_NODE_BS_MUTE, 1); },
         [](Self& t) {
             EXPECT_EQ(t.Dac(6), DAC_MUTED);
             EXPECT_EQ(t.Dac(7), DAC_MUTED);
         }},
        {u"WMMasterVol", [](Self& t) { t.OutLevel(ICEAPI_OUT_MASTER, 0x20, 0x21); },
         [](Self& t) {
             t.Mute(TOPO_NODE_MASTER_MUTE, 0);
             EXPECT_EQ(t.Dac(8), DacLevel(0x20));
         }},
        {u"WMFrontVol", [](Self& t) { t.OutLevel(ICEAPI_OUT_FRONT, 0x50, 0x60); },
         [](Self& t) {
             t.Mute(TOPO_NODE_FRONT_MUTE, 0);
             EXPECT_EQ(t.Dac(0), DacLevel(0x50)) << "left is the low byte";
             EXPECT_EQ(t.Dac(1), DacLevel(0x60));
         }},
        {u"WMRearVol", [](Self& t) { t.OutLevel(ICEAPI_OUT_REAR, 0x31, 0x32); },
         [](Self& t) {
             t.Mute(TOPO_NODE_REAR_MUTE, 0);
             EXPECT_EQ(t.Dac(2), DacLevel(0x31));
             EXPECT_EQ(t.Dac(3), DacLevel(0x32));
         }},
        {u"WMCenterVol", [](Self& t) { t.OutLevel(ICEAPI_OUT_CENTER, 0x41, 0x42); },
         [](Self& t) {
             t.Mute(TOPO_NODE_CENTER_MUTE, 0);
             EXPECT_EQ(t.Dac(4), DacLevel(0x41));
         }},
        {u"WMLFEVol", [](Self& t) { t.OutLevel(ICEAPI_OUT_LFE, 0x51, 0x52); },
         [](Self& t) {
             t.Mute(TOPO_NODE_LFE_MUTE, 0);
             EXPECT_EQ(t.Dac(5), DacLevel(0x51));
         }},
        {u"WMBSVol", [](Self& t) { t.OutLevel(ICEAPI_OUT_BACK_SURROUND, 0x61, 0x62); },
         [](Self& t) {
             t.Mute(TOPO_NODE_BS_MUTE, 0);
             EXPECT_EQ(t.Dac(6), DacLevel(0x61));
             EXPECT_EQ(t.Dac(7), DacLevel(0x62));
         }},
        // Set while the sixth input is selected; each reaches the ADC with its source.
        {u"VirtCDRom", [](Self& t) { t.RecordGain(TOPO_NODE_CD_GAIN, 3, 4); },
         [](Self& t) {
             t.Select(RECORD_SOURCE_CD);
             EXPECT_EQ(t.Dac(ADC_GAIN_LEFT), 3);
             EXPECT_EQ(t.Dac(ADC_GAIN_RIGHT), 4);
         }},
        {u"VirtAux", [](Self& t) { t.RecordGain(TOPO_NODE_AUX_GAIN, 5, 6); },
         [](Self& t) {
             t.Select(RECORD_SOURCE_AUX);
             EXPECT_EQ(t.Dac(ADC_GAIN_LEFT), 5);
             EXPECT_EQ(t.Dac(ADC_GAIN_RIGHT), 6);
         }},
        {u"VirtLine", [](Self& t) { t.RecordGain(TOPO_NODE_LINE_GAIN, 7, 8); },
         [](Self& t) {
             t.Select(RECORD_SOURCE_LINE);
             EXPECT_EQ(t.Dac(ADC_GAIN_LEFT), 7);
             EXPECT_EQ(t.Dac(ADC_GAIN_RIGHT), 8);
         }},
        {u"VirtMic", [](Self& t) { t.RecordGain(TOPO_NODE_MIC_GAIN, 9, 10); },
         [](Self& t) {
             t.Select(RECORD_SOURCE_MIC);
             EXPECT_EQ(t.Dac(ADC_GAIN_LEFT), 9);
             EXPECT_EQ(t.Dac(ADC_GAIN_RIGHT), 10);
         }},
        {u"InternalSamplerate", [](Self& t) { t.Control(ICEAPI_SAMPLE_RATE, 1, 96000); },
         [](Self& t) {
             EXPECT_EQ(MultitrackByte(t.Board(), MT_RATE), 7) << "96000 Hz";
             EXPECT_EQ(t.Control(ICEAPI_SAMPLE_RATE, 0), 96000u);
         }},
        // No request sets the default apart from the current rate; the card's own
        // field does, so that the two names cannot stand in for each other.
        {u"DefaultSamplerate",
         [](Self&) {
             Hardware().defaultRate = 48000;
             Hardware().adapter->MarkSettingsDirty();
         },
         [](Self&) { EXPECT_EQ(Hardware().defaultRate, 48000u); }},
        {u"SamplerateLocked", [](Self& t) { t.Control(ICEAPI_SR_LOCKED, 1, 1); },
         [](Self& t) { EXPECT_EQ(t.Control(ICEAPI_SR_LOCKED, 0), 1u); }},
        {u"SPDIFSource", [](Self& t) { t.Control(ICEAPI_SPDIF_SOURCE, 1, 1); },
         [](Self& t) { EXPECT_EQ(MultitrackByte(t.Board(), MT_ROUTE_SPDIF) & 0x3F, 0x1A); }},
        {u"SPDIFConfig", [](Self& t) { t.Control(ICEAPI_SPDIF_CONFIG, 1, 0x10000); },
         [](Self& t) {
             EXPECT_EQ(ControllerByte(t.Board(), CTRL_SPDIF_CONFIG) & CTRL_SPDIF_OUT_ENABLE, CTRL_SPDIF_OUT_ENABLE);
         }},
        {u"DigInConfig", [](Self& t) { t.Control(ICEAPI_DIGIN_SOURCE, 1, 1); },
         [](Self& t) { EXPECT_EQ(ReceiverRegister(t.Board(), RECEIVER_INPUT), 0x00); }},
        {u"ASIOBufferLatency", [](Self& t) { t.AsioWord(ICEAPI_ASIO_SET_LATENCY, 256); },
         [](Self& t) { EXPECT_EQ(t.AsioWord(ICEAPI_ASIO_GET_LATENCY), 256u); }},
        // The wave filter's speaker setting starts empty; the saved mask is offered.
        {u"ChannelConfig", [](Self& t) { t.SetSpeakers(0x3F); },
         [](Self&) {
             ULONG mask = 0;
             ULONG channels = 0;
             g_Adapters.entries[0]->LoadChannelConfig(&mask, &channels);
             EXPECT_EQ(mask, 0x3Fu);
             EXPECT_EQ(channels, 6u);
         }},
        {u"SensauraEnable", [](Self& t) { t.Control(ICEAPI_SENSAURA_ENABLE, 1, 1); },
         [](Self&) { EXPECT_TRUE(Hardware().sensauraEnable) << "read at the card's start"; }},
    };

    SimulatedCard& card = AddCard();
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);
    OpenControl();
    for (const auto& setting : settings) {
        SCOPED_TRACE(kernel::ToUtf8(setting.name));
        setting.write(*this);
    }
    CloseControl();

    // Power goes: the settings are saved on the way down; then the card stops and
    // only the file is left of the registry.
    ASSERT_EQ(kernel::SetDevicePowerState(card.PhysicalDevice(), PowerDeviceD3), STATUS_SUCCESS);
    ASSERT_EQ(StopCard(card), STATUS_SUCCESS);
    kernel::Registry::Close();
    kernel::Registry::Clear();
    ASSERT_EQ(kernel::Registry::Open(path_.string()), STATUS_SUCCESS);
    std::vector<std::u16string> names;
    for (const auto& setting : settings) {
        names.emplace_back(setting.name);
    }
    std::vector<std::u16string> saved = kernel::Registry::ValueNames(card.SettingsKeyPath());
    std::sort(names.begin(), names.end());
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, names) << "the table names every persisted setting";

    // A new card object on the board, which start-up sets back to its defaults
    // before the settings are applied.
    ASSERT_EQ(StartCard(card), STATUS_SUCCESS);
    OpenControl();
    for (const auto& setting : settings) {
        SCOPED_TRACE(kernel::ToUtf8(setting.name));
        setting.check(*this);
    }
    EXPECT_EQ(Board().MalformedTransfers(), 0u) << testing::PrintToString(Board().MalformedTransferLog());
}

} // namespace
} // namespace krv5test
