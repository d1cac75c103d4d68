// ".ams" settings files: what the model writes, byte for byte, and what it takes
// back from files as the program and people write them.
#include "mixer/model/SettingsText.h"
#include "mixer/model/tests/ModelFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace krv5model::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Keeps every (control id, refresh info) pair in arrival order, so tests can check both the count
// and the content of notifications.
class RefreshRecorder : public IMixerObserver {
public:
    void OnControlChange(uint32_t controlId, uint32_t refreshInfo) override { calls.emplace_back(controlId, refreshInfo); }
    std::vector<std::pair<uint32_t, uint32_t>> calls;
};

// Splits on '\n' only, so a trailing newline adds no empty line and any '\r' stays inside the
// line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The example of a saved file, with this card's ids.
constexpr char kExample[] =
    "Begin NonWSS Settings: Vantrel Wave\t1280\t1 104\n"
    "SpeakerMode 6\n"
    "Front12Mode 0\n"
    "SPDIFConfig 4\n"
    "SPDIFSource 0\n"
    "DigInSource 0\n"
    "Out0Source 0\n"
    "DefSampleRate 48000\n"
    "Begin settings: Vantrel Wave\t1280\t1 104\n"
    "1A\t2\t 6000 4000\t(Volume)\n"
    "1B\t1\t 0\t(Mute)\n"
    "22\t4\t 0 1 0 0\t(Recording Source)\n"
    "End settings: Vantrel Wave\t1280\t1 104\n";

// ParseInteger behaves like %i. It skips leading blanks, accepts a sign, reads "0x" as hex and a
// leading 0 as octal ("010" is 8), and stops at the first non-digit ("12abc" is 12). It fails when
// no digit is read, and "4294967295" wraps to -1 as an int32_t.
TEST(SettingsText, NumbersConvertAsPercentIAndPercentX)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } const cases[] = {
        {"48000", true, 48000}, {" -5", true, -5},      {"0x1F", true, 31},  {"010", true, 8},
        {"0", true, 0},         {"12abc", true, 12},    {"abc", false, 0},   {"", false, 0},
        {"-", false, 0},        {"4294967295", true, -1}, {"+7", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        EXPECT_EQ(ParseInteger(c.text, &value), c.ok);
        // Each failing case expects 0, which is the value set just before the call, so a failed
        // parse must leave the output untouched.
        EXPECT_EQ(value, c.value);
    }
    uint32_t id = 0;
    EXPECT_TRUE(ParseHex("1a", &id));
    EXPECT_EQ(id, 0x1Au);
    EXPECT_TRUE(ParseHex("0X2b", &id));
    EXPECT_EQ(id, 0x2Bu);
    EXPECT_FALSE(ParseHex("(Volume)", &id));
}

// The meter value is set only to show that it is not written. 0xFFFFFFFF is written as -1, so
// values are printed as signed numbers.
TEST(SettingsFileSave, WritesTheCardAndGenericSectionsExactly)
{
    ModelRig rig;
    rig.mixer->Values(kMasterVolume) = {6000, 4000};
    rig.mixer->Values(kRecordSource) = {0, 1, 0, 0};
    rig.mixer->Values(kMasterMeter) = {5, 5};
    rig.mixer->Values(kWaveVolume) = {0xFFFFFFFF, 1};
    ASSERT_TRUE(rig.OpenCard());
    TextFile file;
    ASSERT_TRUE(rig.model->SaveToFile(file.get()));
    std::vector<std::string> lines = Lines(file.Contents());

    ASSERT_GE(lines.size(), 10u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 9),
                ElementsAre("Begin NonWSS Settings: Vantrel Wave\t1280\t1 104", "SpeakerMode 6", "Front12Mode 0",
                            "SPDIFConfig 4", "SPDIFSource 0", "DigInSource 0", "Out0Source 0",
                            "DefSampleRate 48000", "Begin settings: Vantrel Wave\t1280\t1 104"));
    EXPECT_EQ(lines.back(), "End settings: Vantrel Wave\t1280\t1 104");
    // Drops the nine fixed header lines and the closing End line. The control lines are sorted
    // because their order is not what is checked.
    std::vector<std::string> controls(lines.begin() + 9, lines.end() - 1);
    std::sort(controls.begin(), controls.end());
    // Every saved control; no meter, no type the model does not read, no hidden line's.
    EXPECT_THAT(controls, ElementsAre("1A\t2\t 6000 4000\t(Volume)", "1B\t2\t 0 0\t(Mute)",
                                      "22\t4\t 0 1 0 0\t(Recording Source)", "23\t6\t 0 0 0 0 0 0\t(Record Mixer)",
                                      "2A\t2\t -1 1\t(Wave Volume)", "2B\t1\t 0\t(Wave Mute)",
                                      "4A\t2\t 0 0\t(CD Volume)"));
    EXPECT_EQ(rig.model->SpeakerMode(), 6u);
}

TEST(SettingsFileSave, NoFileIsRefused)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    EXPECT_FALSE(rig.model->SaveToFile(nullptr));
    EXPECT_FALSE(rig.model->LoadFromFile(nullptr));
    // The qualified call reaches the base class's loader directly, bypassing CKRV5Mixer's
    // override, so both layers must refuse a null file.
    EXPECT_FALSE(rig.model->CMixerModel::LoadFromFile(nullptr));
}

TEST(SettingsFileLoad, TheExampleFileSetsTheCardAndEveryControlAndRefreshesObservers)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    // Both values start out different from the file's, so the assertions below can only pass if
    // the load really wrote them.
    rig.card.values[1] = 99;
    rig.speakers.mode = 2;
    RefreshRecorder observer;
    rig.model->AddObserver(kMasterVolume, &observer);

    TextFile file(kExample);
    EXPECT_TRUE(rig.model->LoadFromFile(file.get()));
    EXPECT_THAT(rig.speakers.applied, ElementsAre(6u));
    EXPECT_EQ(rig.model->SpeakerMode(), 6u);
    EXPECT_THAT(rig.card.values, ElementsAre(0u, 4u, 0u, 0u, 0u, 48000u));
    // There are six card keys and six settings slots; SpeakerMode goes to the speakers stub
    // instead. Six writes means each key wrote once, including keys whose value was unchanged.
    EXPECT_EQ(rig.card.sets, 6);
    EXPECT_THAT(rig.mixer->Values(kMasterVolume), ElementsAre(6000u, 4000u));
    EXPECT_THAT(rig.mixer->Values(kRecordSource), ElementsAre(0u, 1u, 0u, 0u));
    EXPECT_EQ(rig.mixer->Writes(kMasterMute), 0);  // count 1 for a two-value mute
    EXPECT_THAT(observer.calls, ElementsAre(std::pair{uint32_t{kMasterVolume}, 1u}));
}

// Each case uses a fresh rig with master volume {10, 20} and CRLF line ends. For example, "1A\t2\t
// 6000" matches the count of 2, replaces only the first entry, and leaves {6000, 20}. A count that
// differs from the control's own, or a missing count, writes nothing.
TEST(SettingsFileLoad, ControlLinesThatDoNotFitAreSkippedAndShortOnesFillTheLeadingEntries)
{
    struct Case {
        const char* line;
        uint32_t control;
        std::vector<uint32_t> values;  // on the device afterwards
        int writes;
    } const cases[] = {
        {"1A\t2\t 6000 4000\t(Volume)", kMasterVolume, {6000, 4000}, 1},
        {"1a 2 6000 4000", kMasterVolume, {6000, 4000}, 1},             // ids in either case
        {"1A\t2\t 6000\t(Volume)", kMasterVolume, {6000, 20}, 1},        // fewer values
        {"1A\t2\t 6000 x\t(Volume 5)", kMasterVolume, {6000, 20}, 1},   // no number, and a name
        {"1A\t0x2\t 1 2", kMasterVolume, {1, 2}, 1},                     // count read as %i
        {"1A\t1\t 6000", kMasterVolume, {10, 20}, 0},                    // count differs
        {"1A\t2", kMasterVolume, {10, 20}, 0},                           // too few tokens
        {"ZZ\t2\t 1 2", kMasterVolume, {10, 20}, 0},                     // not hexadecimal
        {"3A\t2\t 1 2", kHiddenSourceVolume, {}, 0},                     // hidden line's control
        {"4B\t2\t 1 2", kCdUnknownType, {}, 0},                          // not a saved kind
        {"1C\t2\t 1 2", kMasterMeter, {1, 2}, 1},                        // meters load by their kind
        {"22 4 0 0 1 0 (Recording Source) 9 9", kRecordSource, {0, 0, 1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ModelRig rig;
        rig.mixer->Values(kMasterVolume) = {10, 20};
        ASSERT_TRUE(rig.OpenCard());
        // Only the base loader is used, so no card keys are searched for, and the section lines
        // carry no card name.
        TextFile file(std::string("Begin settings:\r\n") + c.line + "\r\nEnd settings\r\n");
        EXPECT_TRUE(rig.model->CMixerModel::LoadFromFile(file.get()));
        EXPECT_EQ(rig.mixer->Writes(c.control), c.writes);
        EXPECT_EQ(rig.mixer->Values(c.control), c.values);
    }
}

TEST(SettingsFileLoad, TheGenericSectionEndsAtEndSettingsAndNeedsItsBeginLine)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    // The 1A line after "End settings" must not be applied, which shows the section stops at that
    // line.
    TextFile ended("Begin settings\n1B 2 1 1\nEnd settings\n1A 2 5 5\n");
    EXPECT_TRUE(rig.model->CMixerModel::LoadFromFile(ended.get()));
    EXPECT_EQ(rig.mixer->Writes(kMasterMute), 1);
    EXPECT_EQ(rig.mixer->Writes(kMasterVolume), 0);

    // With no "Begin settings" line, the card keys (Front12Mode lands in slot 0) and the speaker
    // mode still apply, but the control line is ignored.
    TextFile noBegin("SpeakerMode 3\nFront12Mode 1\n1A\t2\t 5 5\n");
    EXPECT_TRUE(rig.model->LoadFromFile(noBegin.get()));  // keys applied, no control
    EXPECT_EQ(rig.card.values[0], 1u);
    EXPECT_THAT(rig.speakers.applied, ElementsAre(3u));
    EXPECT_EQ(rig.mixer->Writes(kMasterVolume), 0);

    TextFile empty("");
    // An empty file is not an error.
    EXPECT_TRUE(rig.model->LoadFromFile(empty.get()));
}

TEST(SettingsFileLoad, CardKeysAreFoundInAnyOrderAndAMissingOneChangesNothing)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    TextFile file(
        "DefSampleRate 96000\r\n"
        "Out0Source 2\r\n"
        "SPDIFSource 1\r\n"
        "Begin settings: x\r\n"
        "1A\t2\t 7 8\t(Volume)\r\n"
        "End settings: x\r\n"
        "Front12Mode 1\r\n"
        "SPDIFConfig bad\r\n");
    // Keys are written in a different order from the save, one bad value is included, and
    // DigInSource and SpeakerMode are left out.
    EXPECT_TRUE(rig.model->LoadFromFile(file.get()));
    EXPECT_TRUE(rig.speakers.applied.empty());  // no SpeakerMode
    EXPECT_EQ(rig.model->SpeakerMode(), 0u);
    // FrontJack, SpdifConfig (no number: unchanged), SpdifSource, DigIn (missing), Out0, rate.
    EXPECT_THAT(rig.card.values, ElementsAre(1u, 4u, 1u, 0u, 2u, 96000u));
    // The last key found stood before the generic section, so it was read from there.
    EXPECT_THAT(rig.mixer->Values(kMasterVolume), ElementsAre(7u, 8u));

    ModelRig noRate;
    ASSERT_TRUE(noRate.OpenCard());
    // Without DefSampleRate the key search reads to the end of the file, and the generic section
    // is not found after that.
    TextFile withoutRate("SpeakerMode 6\nBegin settings\n1A 2 7 8\nEnd settings\n");
    EXPECT_TRUE(noRate.model->LoadFromFile(withoutRate.get()));
    EXPECT_EQ(noRate.mixer->Writes(kMasterVolume), 0);  // the key search ended at the file's end
}

TEST(SettingsFileLoad, KeysInTheWrittenOrderAreFoundInOnePass)
{
    TextFile file(kExample);
    int32_t value = 0;
    bool converted = false;
    for (const char* key : {"SpeakerMode", "Front12Mode", "SPDIFConfig", "SPDIFSource", "DigInSource",
                            "Out0Source", "DefSampleRate"}) {
        // The file position is compared before and after each key, so keys in written order are
        // read forward in a single pass.
        const long before = std::ftell(file.get());
        ASSERT_TRUE(ReadKeyValue(file.get(), key, &value, &converted));
        EXPECT_GT(std::ftell(file.get()), before) << key;  // never rewound
    }
    EXPECT_EQ(value, 48000);
    std::string line;
    // After the seven keys, the next settings line is the generic section's Begin line.
    ASSERT_TRUE(ReadSettingsLine(file.get(), &line));
    EXPECT_THAT(line, HasSubstr("Begin settings"));

    std::string word;
    // The NonWSS header lies before the current position, yet it is still found. Only the first
    // blank-separated word after the key is returned.
    EXPECT_TRUE(ReadKeyWord(file.get(), "Begin NonWSS Settings:", &word));
    EXPECT_EQ(word, "Vantrel");
    // A missing key fails and leaves the file at its end, so nothing more can be read.
    EXPECT_FALSE(ReadKeyValue(file.get(), "Missing", &value, &converted));
    EXPECT_NE(std::fgetc(file.get()), 'x') << "left at the end";
    EXPECT_TRUE(std::feof(file.get()));
}

TEST(SettingsFileLoad, AFileSavedByTheModelLoadsBackIntoAnotherModel)
{
    ModelRig saver;
    saver.mixer->Values(kMasterVolume) = {6000, 4000};
    saver.mixer->Values(kRecordMixer) = {1, 0, 1, 0, 1, 0};
    saver.card.values[5] = 44100;
    ASSERT_TRUE(saver.OpenCard());
    TextFile file;
    ASSERT_TRUE(saver.model->SaveToFile(file.get()));
    // Saving leaves the position at the end of the file, so it is rewound before loading.
    std::rewind(file.get());

    ModelRig loader;
    ASSERT_TRUE(loader.OpenCard());
    // The loader starts from a different speaker mode, so the saved 6 must be applied.
    loader.speakers.mode = 1;
    ASSERT_TRUE(loader.model->LoadFromFile(file.get()));
    EXPECT_THAT(loader.mixer->Values(kMasterVolume), ElementsAre(6000u, 4000u));
    EXPECT_THAT(loader.mixer->Values(kRecordMixer), ElementsAre(1u, 0u, 1u, 0u, 1u, 0u));
    EXPECT_EQ(loader.card.values[5], 44100u);
    EXPECT_THAT(loader.speakers.applied, ElementsAre(6u));
    // Lines are written with '\n' alone.
    EXPECT_THAT(file.Contents(), Not(HasSubstr("\r")));
}

} // namespace
} // namespace krv5model::test
