// The mixer backend over a simulated card started in this process: the lines and
// controls the card's topology filter makes for each board and 3D-sound setting,
// values that reach the converters, selector items, change notifications, and the
// requests the backend refuses.
#include "platform/mixer/MixerLayout.h"
#include "platform/mixer/MixerSystem.h"
#include "platform/mixer/NodeRequests.h"
#include "platform/mixer/tests/InProcessFilter.h"

#include "driver/tests/CardFixture.h"
#include "platform/kernel/host/Registry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace krv5mixertest {
namespace {

using krv5mixer::ControlInfo;
using krv5mixer::LineInfo;
using krv5mixer::MixerResult;

constexpr unsigned ADC_SELECT = 0x1B;
constexpr unsigned AC97_CD = 0x12;
constexpr uint16_t AC97_MUTED = 0x8000;

class InProcessCards final : public krv5mixer::IMixerCards {
public:
    explicit InProcessCards(std::vector<PDEVICE_OBJECT> devices, bool pinNames = true)
        : devices_(std::move(devices)), pinNames_(pinNames)
    {
    }
    bool Count(size_t* count, std::string*) override
    {
        *count = devices_.size();
        return true;
    }
    std::unique_ptr<krv5mixer::IMixerFilter> Open(size_t index, std::string*) override
    {
        return std::make_unique<InProcessFilter>(devices_.at(index), index, pinNames_);
    }

private:
    std::vector<PDEVICE_OBJECT> devices_;
    bool pinNames_;
};

// What a handle's window would receive: (handle, control id) in order.
class ChangeLog {
public:
    krv5mixer::HandleChangeCallback Callback()
    {
        return [this](uint32_t handle, uint32_t control) {
            std::lock_guard<std::mutex> lock(mutex_);
            changes_.emplace_back(handle, control);
        };
    }
    std::vector<std::pair<uint32_t, uint32_t>> Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(changes_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<uint32_t, uint32_t>> changes_;
};

class MixerBackendTest : public krv5test::CardTest {
protected:
    void Plug(uint16_t boardId = SSID_71_MODEL, bool threeDSound = false)
    {
        sim::BoardConfig config;
        config.boardId = boardId;
        krv5test::SimulatedCard& card = AddCard(config);
        kernel::Registry::SetDword(card.SettingsKeyPath(), u"SensauraEnable", threeDSound ? 1 : 0);
        ASSERT_EQ(StartCard(card), STATUS_SUCCESS);
    }

    std::unique_ptr<krv5mixer::MixerSystem> NewSystem()
    {
        return std::make_unique<krv5mixer::MixerSystem>(
            std::make_unique<InProcessCards>(std::vector<PDEVICE_OBJECT>{Card().FunctionalDevice()}));
    }

    krv5mixer::MixerDevice& Device()
    {
        if (!system_) {
            system_ = NewSystem();
        }
        krv5mixer::MixerDevice* device = system_->Device(0);
        EXPECT_NE(device, nullptr) << system_->EnumerationError();
        return *device;
    }

    LineInfo Source(uint32_t destination, uint32_t source)
    {
        LineInfo line;
        EXPECT_EQ(Device().Source(destination, source, &line), MixerResult::Ok);
        return line;
    }

    LineInfo Destination(uint32_t destination)
    {
        LineInfo line;
        EXPECT_EQ(Device().Destination(destination, &line), MixerResult::Ok);
        return line;
    }

    // Control `index` of a source line (-1: of the destination itself).
    uint32_t ControlId(uint32_t destination, int source, size_t index)
    {
        const LineInfo line = source < 0 ? Destination(destination) : Source(destination, uint32_t(source));
        EXPECT_LT(index, line.controls.size()) << line.name;
        return index < line.controls.size() ? line.controls[index] : ~0u;
    }

    std::vector<uint32_t> Get(uint32_t control, uint32_t channels)
    {
        std::vector<uint32_t> values;
        EXPECT_EQ(Device().GetValues(control, channels, &values), MixerResult::Ok);
        return values;
    }

    MixerResult Set(uint32_t control, std::vector<uint32_t> values)
    {
        return Device().SetValues(control, static_cast<uint32_t>(values.size()), values);
    }

    uint16_t Dac(unsigned reg) { return krv5test::DacRegister(Board(), reg); }

    std::unique_ptr<krv5mixer::MixerSystem> system_;
};

// ---- Lines ---------------------------------------------------------------------------------

// Source indices of the playback lines per board and 3D-sound setting: the map the
// mixer pages bind by.
TEST_F(MixerBackendTest, PlaybackSourcesFollowTheLineMap)
{
    struct Case {
        uint16_t board;
        bool threeD;
        uint32_t sourceCount;
        // Source index of front, rear, center, LFE, back surround (-1: none), wave,
        // synth, aux, line, CD, mic.
        int map[11];
    };
    const Case cases[] = {
        {SSID_71_MODEL, false, 11, {2, 3, 5, 4, 6, 0, 1, 8, 9, 10, 7}},
        {SSID_71_MODEL, true, 13, {4, 5, 7, 6, 8, 0, 1, 10, 11, 12, 9}},
        {SSID_51_MODEL, false, 10, {2, 3, 5, 4, -1, 0, 1, 7, 8, 9, 6}},
        {SSID_51_MODEL, true, 12, {4, 5, 7, 6, -1, 0, 1, 9, 10, 11, 8}},
    };
    const char* const names[11] = {"Front", "Rear", "Center", "LFE", "BS", "Wave",
                                   "Synth", "Aux",  "Line",   "CD",  "Mic"};
    std::vector<PDEVICE_OBJECT> devices;
    for (const Case& c : cases) {
        Plug(c.board, c.threeD);
        devices.push_back(Card(devices.size()).FunctionalDevice());
    }
    krv5mixer::MixerSystem system(std::make_unique<InProcessCards>(devices));
    ASSERT_EQ(system.DeviceCount(), 4u) << system.EnumerationError();

    for (uint32_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "board 0x" << std::hex << c.board << " 3D " << c.threeD);
        krv5mixer::MixerDevice& device = *system.Device(i);
        EXPECT_EQ(device.Caps().name, "Vantrel Wave");
        EXPECT_EQ(device.Caps().destinations, 2u);
        EXPECT_EQ(device.ThreeDSound(), c.threeD);
        LineInfo speakers;
        ASSERT_EQ(device.Destination(0, &speakers), MixerResult::Ok);
        EXPECT_EQ(speakers.componentType, krv5mixer::kComponentDestinationSpeakers);
        EXPECT_EQ(speakers.connections, c.sourceCount);
        for (size_t channel = 0; channel < 11; ++channel) {
            if (c.map[channel] < 0) {
                continue;
            }
            LineInfo line;
            ASSERT_EQ(device.Source(0, uint32_t(c.map[channel]), &line), MixerResult::Ok) << names[channel];
            EXPECT_EQ(line.shortName, names[channel]);
            // The pages take control 0 as a line's volume and control 1 as its mute.
            ASSERT_EQ(line.controls.size(), 2u) << names[channel];
            ControlInfo volume, mute;
            ASSERT_EQ(device.Control(line.controls[0], &volume), MixerResult::Ok);
            ASSERT_EQ(device.Control(line.controls[1], &mute), MixerResult::Ok);
            EXPECT_EQ(volume.type, krv5mixer::kControlTypeVolume) << names[channel];
            EXPECT_EQ(mute.type, krv5mixer::kControlTypeMute) << names[channel];
        }
        if (c.threeD) {
            for (uint32_t source : {2u, 3u}) {
                LineInfo line;
                ASSERT_EQ(device.Source(0, source, &line), MixerResult::Ok);
                EXPECT_EQ(line.shortName.substr(0, 3), "3D ");
            }
        }
    }
}

// Where no pin names are registered, the wave bridge is still found (the one audio
// pin without a control of its own) and every line keeps its place.
TEST_F(MixerBackendTest, LinesKeepTheirPlacesWithoutPinNames)
{
    Plug(SSID_71_MODEL);
    Plug(SSID_51_MODEL);
    krv5mixer::MixerSystem system(std::make_unique<InProcessCards>(
        std::vector<PDEVICE_OBJECT>{Card(0).FunctionalDevice(), Card(1).FunctionalDevice()}, false));
    ASSERT_EQ(system.DeviceCount(), 2u) << system.EnumerationError();
    const struct {
        uint32_t sources;
        std::vector<std::pair<uint32_t, const char*>> named;  // by category where unnamed
        std::vector<uint32_t> mono;
    } cases[] = {
        {11, {{0, "Wave"}, {1, "Synth"}, {7, "Mic"}, {8, "Aux"}, {9, "Line"}, {10, "CD"}}, {4, 5}},
        {10, {{0, "Wave"}, {1, "Synth"}, {6, "Mic"}, {7, "Aux"}, {8, "Line"}, {9, "CD"}}, {4, 5}},
    };
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        krv5mixer::MixerDevice& device = *system.Device(i);
        LineInfo line;
        ASSERT_EQ(device.Destination(0, &line), MixerResult::Ok);
        ASSERT_EQ(line.connections, cases[i].sources);
        for (const auto& [source, name] : cases[i].named) {
            ASSERT_EQ(device.Source(0, source, &line), MixerResult::Ok);
            EXPECT_EQ(line.shortName, name);
        }
        for (uint32_t source = 0; source < cases[i].sources; ++source) {
            ASSERT_EQ(device.Source(0, source, &line), MixerResult::Ok);
            const bool mono = std::count(cases[i].mono.begin(), cases[i].mono.end(), source) != 0;
            EXPECT_EQ(line.channels, mono ? 1u : 2u) << source;
            EXPECT_EQ(line.controls.size(), 2u) << source;
        }
    }
}

TEST_F(MixerBackendTest, DestinationsAndRecordSources)
{
    Plug();
    const LineInfo master = Destination(0);
    EXPECT_EQ(master.channels, 1u) << "the master node is mono";
    ASSERT_EQ(master.controls.size(), 2u);
    ControlInfo volume, mute, selector;
    ASSERT_EQ(Device().Control(master.controls[0], &volume), MixerResult::Ok);
    ASSERT_EQ(Device().Control(master.controls[1], &mute), MixerResult::Ok);
    EXPECT_EQ(volume.type, krv5mixer::kControlTypeVolume);
    EXPECT_EQ(mute.type, krv5mixer::kControlTypeMute);

    const LineInfo record = Destination(1);
    EXPECT_EQ(record.componentType, krv5mixer::kComponentDestinationWaveIn);
    ASSERT_EQ(record.connections, 6u);
    ASSERT_FALSE(record.controls.empty());
    ASSERT_EQ(Device().Control(record.controls[0], &selector), MixerResult::Ok);
    EXPECT_EQ(selector.type, krv5mixer::kControlTypeMux);
    EXPECT_EQ(selector.multipleItems, 6u);
    EXPECT_EQ(selector.ValueCount(), 6u);

    // The record page's columns: Mix, SPDIF, Mic, Aux, Line, CD; the digital input
    // has no volume strip, the others their gain.
    const struct {
        const char* shortName;
        uint32_t componentType;
        uint32_t firstControlType;
    } sources[] = {
        {"Mix", krv5mixer::kComponentSourceAnalog, krv5mixer::kControlTypeVolume},
        {"SPDIF", krv5mixer::kComponentSourceDigital, krv5mixer::kControlTypeMute},
        {"Mic", krv5mixer::kComponentSourceMicrophone, krv5mixer::kControlTypeVolume},
        {"Aux", krv5mixer::kComponentSourceAuxiliary, krv5mixer::kControlTypeVolume},
        {"Line", krv5mixer::kComponentSourceLine, krv5mixer::kControlTypeVolume},
        {"CD", krv5mixer::kComponentSourceCompactDisc, krv5mixer::kControlTypeVolume},
    };
    std::vector<krv5mixer::ListText> texts;
    ASSERT_EQ(Device().GetListTexts(selector.controlId, &texts), MixerResult::Ok);
    ASSERT_EQ(texts.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(sources[i].shortName);
        const LineInfo line = Source(1, i);
        EXPECT_EQ(line.shortName, sources[i].shortName);
        EXPECT_EQ(line.componentType, sources[i].componentType);
        ASSERT_EQ(line.controls.size(), 1u);
        ControlInfo first;
        ASSERT_EQ(Device().Control(line.controls[0], &first), MixerResult::Ok);
        EXPECT_EQ(first.type, sources[i].firstControlType);
        // Each item carries its source line's name, which the record page matches.
        EXPECT_EQ(texts[i].name, line.name);
        EXPECT_EQ(texts[i].param1, line.lineId);
    }
}

TEST_F(MixerBackendTest, LinesFoundByIdAndType)
{
    Plug();
    const LineInfo cd = Source(0, 10);
    LineInfo found;
    ASSERT_EQ(Device().LineById(cd.lineId, &found), MixerResult::Ok);
    EXPECT_EQ(found.name, cd.name);
    ASSERT_EQ(Device().LineByComponentType(krv5mixer::kComponentDestinationWaveIn, &found), MixerResult::Ok);
    EXPECT_EQ(found.destination, 1u);
    EXPECT_FALSE(found.IsSource());
    ControlInfo control;
    ASSERT_EQ(Device().LineControlByType(cd.lineId, krv5mixer::kControlTypeMute, &control), MixerResult::Ok);
    EXPECT_EQ(control.controlId, cd.controls[1]);

    const struct {
        MixerResult result;
        uint32_t lineId;
    } bad[] = {
        {MixerResult::InvalidLine, 2},                           // no third destination
        {MixerResult::InvalidLine, krv5mixer::SourceLineId(0, 11)},
        {MixerResult::InvalidLine, krv5mixer::SourceLineId(1, 6)},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(Device().LineById(b.lineId, &found), b.result) << std::hex << b.lineId;
    }
    EXPECT_EQ(Device().LineControlByType(cd.lineId, krv5mixer::kControlTypeMux, &control),
              MixerResult::InvalidControl);
}

// ---- Values that reach the board ------------------------------------------------------------

TEST_F(MixerBackendTest, FrontVolumeSetsTheDacAttenuationOfBothSides)
{
    Plug();
    const uint32_t front = ControlId(0, 2, 0);
    ControlInfo info;
    ASSERT_EQ(Device().Control(front, &info), MixerResult::Ok);
    EXPECT_EQ(info.channels, 2u);
    EXPECT_EQ(info.steps, 128u) << "-128 dB to 0 dB in 1 dB steps";

    const struct {
        uint32_t left, right;
        unsigned leftLevel, rightLevel;  // DAC attenuation steps decoded on the board
    } cases[] = {
        {65535, 65535, 127, 127},  // 0 dB is step 128, which the DAC clamps to 127
        {65023, 65535, 127, 127},  // -1 dB: 127 as well
        {32768, 65535, 64, 127},   // -64 dB on the left only
        {0, 16384, 0, 32},
        {40000, 40000, 78, 78},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
        ASSERT_EQ(Set(front, {c.left, c.right}), MixerResult::Ok);
        EXPECT_EQ(Dac(0), krv5test::DacLevel(c.leftLevel));
        EXPECT_EQ(Dac(1), krv5test::DacLevel(c.rightLevel));
        // The level set reads back exactly, not quantised to the DAC's steps.
        EXPECT_EQ(Get(front, 2), (std::vector<uint32_t>{c.left, c.right}));
    }
}

TEST_F(MixerBackendTest, MutesAndAnalogLinesReachTheirConverters)
{
    Plug();
    const uint32_t frontMute = ControlId(0, 2, 1);
    ASSERT_EQ(Set(ControlId(0, 2, 0), {65535, 65535}), MixerResult::Ok);
    ASSERT_EQ(Set(frontMute, {1}), MixerResult::Ok);
    EXPECT_EQ(Dac(0), krv5test::DAC_MUTED);
    EXPECT_EQ(Get(frontMute, 1), std::vector<uint32_t>{1});
    ASSERT_EQ(Set(frontMute, {0}), MixerResult::Ok);
    EXPECT_EQ(Dac(0), krv5test::DacLevel(127));

    // CD: AC'97 attenuation counts down from 0 dB in 1.5 dB steps, 31 at the bottom;
    // the driver keeps the left side in the register's low bits.
    const uint32_t cdVolume = ControlId(0, 10, 0);
    ControlInfo info;
    ASSERT_EQ(Device().Control(cdVolume, &info), MixerResult::Ok);
    EXPECT_EQ(info.steps, 31u);
    ASSERT_EQ(Set(cdVolume, {0, 65535}), MixerResult::Ok);
    EXPECT_EQ(krv5test::Ac97Register(Board(), AC97_CD), 0x001F);
    ASSERT_EQ(Set(ControlId(0, 10, 1), {1}), MixerResult::Ok);
    EXPECT_EQ(krv5test::Ac97Register(Board(), AC97_CD), AC97_MUTED);
}

TEST_F(MixerBackendTest, RecordSelectorSwitchesTheAdcSource)
{
    Plug();
    const uint32_t selector = ControlId(1, -1, 0);
    // Items in source order: Mix, SPDIF, Mic, Aux, Line, CD.
    const uint16_t adcSelect[6] = {0x44, 0x05, 0x33, 0x11, 0x22, 0x00};
    for (uint32_t item = 0; item < 6; ++item) {
        SCOPED_TRACE(item);
        std::vector<uint32_t> values(6, 0);
        values[item] = 1;
        ASSERT_EQ(Device().SetValues(selector, 1, values), MixerResult::Ok);
        EXPECT_EQ(Dac(ADC_SELECT), adcSelect[item]);
        EXPECT_EQ(Get(selector, 1), values);
    }
    // No item or two items chosen: refused, the selection stays.
    for (const std::vector<uint32_t>& bad : {std::vector<uint32_t>(6, 0), std::vector<uint32_t>{1, 1, 0, 0, 0, 0}}) {
        EXPECT_EQ(Device().SetValues(selector, 1, bad), MixerResult::InvalidValue);
        EXPECT_EQ(Dac(ADC_SELECT), 0x00);
    }
}

TEST_F(MixerBackendTest, MonoLinesTakeOneChannel)
{
    Plug();
    // Master, center and LFE are single nodes; front is a stereo pair.
    const struct {
        int source;
        uint32_t channels;
    } cases[] = {{-1, 1}, {5, 1}, {4, 1}, {2, 2}, {6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const LineInfo line = c.source < 0 ? Destination(0) : Source(0, uint32_t(c.source));
        EXPECT_EQ(line.channels, c.channels);
        ControlInfo volume;
        ASSERT_EQ(Device().Control(line.controls[0], &volume), MixerResult::Ok);
        EXPECT_EQ(volume.channels, c.channels);
    }
    // One value for a stereo volume sets both sides.
    ASSERT_EQ(Device().SetValues(ControlId(0, 2, 0), 1, {32768}), MixerResult::Ok);
    EXPECT_EQ(Dac(0), krv5test::DacLevel(64));
    EXPECT_EQ(Dac(1), krv5test::DacLevel(64));
}

// Counts how a filter is asked: one request at a time, or in batches.
class CountingFilter final : public krv5mixer::IMixerFilter {
public:
    explicit CountingFilter(krv5mixer::IMixerFilter& filter) : filter_(filter) {}
    bool Describe(krv5mixer::FilterDescription* description, std::string* error) override
    {
        return filter_.Describe(description, error);
    }
    int32_t Property(const void* request, uint32_t requestSize, void* value, uint32_t* valueSize) override
    {
        ++singles;
        return filter_.Property(request, requestSize, value, valueSize);
    }
    void Properties(std::vector<krv5mixer::PropertyCall>& calls) override
    {
        ++batches;
        filter_.Properties(calls);
    }
    bool Listen(krv5mixer::NodeChangeSink sink, std::string* error) override
    {
        return filter_.Listen(std::move(sink), error);
    }
    bool ReadThreeDSound(bool* on, std::string* error) override { return filter_.ReadThreeDSound(on, error); }

    int singles = 0;
    int batches = 0;

private:
    krv5mixer::IMixerFilter& filter_;
};

TEST_F(MixerBackendTest, TheLayoutProbesEveryNodeInOneBatch)
{
    Plug();
    InProcessFilter card(Card().FunctionalDevice(), 0);
    krv5mixer::FilterDescription description;
    std::string error;
    ASSERT_TRUE(card.Describe(&description, &error)) << error;
    CountingFilter counted(card);
    krv5mixer::MixerLayout layout;
    ASSERT_TRUE(krv5mixer::BuildMixerLayout(description, false, counted, &layout, &error)) << error;
    EXPECT_EQ(counted.batches, 1);
    EXPECT_EQ(counted.singles, 0);
    // The batch's answers are the ones the probes would have had: the mono master and
    // the stereo front, each volume with the range of its node.
    EXPECT_EQ(layout.destinations[0].channels, 1u);
    EXPECT_EQ(layout.sources[0][2].channels, 2u);
    for (const krv5mixer::LayoutControl& control : layout.controls) {
        if (control.role == krv5mixer::ControlRole::Volume && !control.IsKept()) {
            krv5mixer::DbRange range;
            ASSERT_EQ(krv5mixer::GetVolumeRange(card, control.node, &range), 0);
            EXPECT_EQ(control.range.minimum, range.minimum) << control.info.name;
            EXPECT_EQ(control.range.maximum, range.maximum) << control.info.name;
        }
    }
}

TEST_F(MixerBackendTest, RefusedRequestsChangeNothing)
{
    Plug();
    const uint32_t front = ControlId(0, 2, 0);
    ASSERT_EQ(Set(front, {40000, 40000}), MixerResult::Ok);
    const std::vector<uint32_t> before = Get(front, 2);
    const struct {
        const char* what;
        uint32_t control;
        uint32_t channels;
        std::vector<uint32_t> values;
        MixerResult result;
    } cases[] = {
        {"level above 65535", front, 2, {65536, 0}, MixerResult::InvalidValue},
        {"three channels", front, 3, {1, 2, 3}, MixerResult::InvalidParameter},
        {"fewer values than channels", front, 2, {1}, MixerResult::InvalidParameter},
        {"no such control", 9999, 1, {0}, MixerResult::InvalidControl},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Device().SetValues(c.control, c.channels, c.values), c.result) << c.what;
    }
    EXPECT_EQ(Get(front, 2), before);
    EXPECT_EQ(Dac(0), krv5test::DacLevel(78));
    std::vector<uint32_t> values;
    EXPECT_EQ(Device().GetValues(front, 3, &values), MixerResult::InvalidParameter);
    std::vector<krv5mixer::ListText> texts;
    EXPECT_EQ(Device().GetListTexts(front, &texts), MixerResult::InvalidParameter) << "a volume has no items";
}

// A value the card takes without keeping it (the S/PDIF record path has no mute;
// a record gain may hold only while its source is selected) must not pass for a
// change: the set is refused, or the value reads back as set.
TEST_F(MixerBackendTest, ValuesTheCardDoesNotKeepAreRefused)
{
    Plug();
    const uint32_t spdifMute = ControlId(1, 1, 0);
    EXPECT_EQ(Set(spdifMute, {1}), MixerResult::NotSupported);
    EXPECT_EQ(Get(spdifMute, 1), std::vector<uint32_t>{0});
    EXPECT_EQ(Set(spdifMute, {0}), MixerResult::Ok) << "unmuted is what it is";

    // Mix is selected at start; Mic, Aux, Line and CD are not.
    for (const uint32_t source : {0u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(source);
        const uint32_t gain = ControlId(1, int(source), 0);
        const std::vector<uint32_t> before = Get(gain, 2);
        const std::vector<uint32_t> wanted = {40000, 20000};
        const MixerResult result = Set(gain, wanted);
        if (source == 0) {
            EXPECT_EQ(result, MixerResult::Ok) << "the selected source's gain";
        }
        if (result == MixerResult::Ok) {
            EXPECT_EQ(Get(gain, 2), wanted);
        } else {
            EXPECT_EQ(result, MixerResult::NotSupported);
        }
    }
}

// ---- Lines the backend keeps itself ---------------------------------------------------------

TEST_F(MixerBackendTest, WaveAndSynthAreKeptByTheBackend)
{
    Plug();
    const uint16_t dacBefore = Dac(0);
    for (const uint32_t source : {0u, 1u}) {
        SCOPED_TRACE(source);
        const uint32_t volume = ControlId(0, int(source), 0);
        const uint32_t mute = ControlId(0, int(source), 1);
        EXPECT_EQ(Get(volume, 2), (std::vector<uint32_t>{65535, 65535})) << "full volume at first";
        EXPECT_EQ(Get(mute, 1), std::vector<uint32_t>{0});
        ASSERT_EQ(Set(volume, {1000, 2000}), MixerResult::Ok);
        ASSERT_EQ(Set(mute, {7}), MixerResult::Ok);
        EXPECT_EQ(Get(volume, 2), (std::vector<uint32_t>{1000, 2000}));
        EXPECT_EQ(Get(mute, 1), std::vector<uint32_t>{1}) << "any non-zero value mutes";
    }
    EXPECT_EQ(Dac(0), dacBefore);
}

// ---- Notifications ---------------------------------------------------------------------------

TEST_F(MixerBackendTest, EveryOpenHandleHearsOfEveryChange)
{
    Plug();
    // Two programs, each with its own link to the card, and a second handle in one.
    ChangeLog first, second;
    auto other = NewSystem();
    uint32_t a = 0, b = 0, c = 0;
    Device();
    ASSERT_EQ(system_->Open(0, first.Callback(), &a), MixerResult::Ok);
    ASSERT_EQ(system_->Open(0, first.Callback(), &b), MixerResult::Ok);
    ASSERT_EQ(other->Open(0, second.Callback(), &c), MixerResult::Ok);
    const uint32_t front = ControlId(0, 2, 0);
    const uint32_t selector = ControlId(1, -1, 0);
    const uint32_t wave = ControlId(0, 0, 0);

    // Writing back the levels read, from the card's defaults (a dB value between two
    // levels), moves nothing and tells nobody.
    ASSERT_EQ(Set(front, Get(front, 2)), MixerResult::Ok);
    EXPECT_TRUE(first.Take().empty());
    EXPECT_TRUE(second.Take().empty());

    // Each side is a request of its own, and each moved side is a change.
    ASSERT_EQ(Set(front, {30000, 30000}), MixerResult::Ok);
    EXPECT_EQ(first.Take(),
              (std::vector<std::pair<uint32_t, uint32_t>>{{a, front}, {b, front}, {a, front}, {b, front}}));
    EXPECT_EQ(second.Take(), (std::vector<std::pair<uint32_t, uint32_t>>{{c, front}, {c, front}}));

    // The other program switches the record source.
    ASSERT_EQ(other->Device(0)->SetValues(selector, 1, {0, 0, 0, 0, 0, 1}), MixerResult::Ok);
    EXPECT_EQ(first.Take(), (std::vector<std::pair<uint32_t, uint32_t>>{{a, selector}, {b, selector}}));
    EXPECT_EQ(second.Take(), (std::vector<std::pair<uint32_t, uint32_t>>{{c, selector}}));

    // Setting what is already set changes nothing and tells nobody.
    ASSERT_EQ(Set(front, {30000, 30000}), MixerResult::Ok);
    EXPECT_TRUE(first.Take().empty());

    // A kept line's change reaches the handles of its own program.
    ASSERT_EQ(Set(wave, {5, 5}), MixerResult::Ok);
    EXPECT_EQ(first.Take(), (std::vector<std::pair<uint32_t, uint32_t>>{{a, wave}, {b, wave}}));

    // A closed handle hears nothing more; closing it twice is an error.
    ASSERT_EQ(system_->Close(b), MixerResult::Ok);
    EXPECT_EQ(system_->Close(b), MixerResult::InvalidHandle);
    ASSERT_EQ(Set(front, {20000, 20000}), MixerResult::Ok);
    EXPECT_EQ(first.Take(), (std::vector<std::pair<uint32_t, uint32_t>>{{a, front}, {a, front}}));
    EXPECT_EQ(system_->Open(1, first.Callback(), &b), MixerResult::BadDeviceId);
}

} // namespace
} // namespace krv5mixertest
