// A mixer button's values and its link's registration, over the scripted card.
#include "mixer/controls/MixerButtonValues.h"
#include "mixer/controls/MixerControlLink.h"
#include "mixer/model/tests/ModelFixture.h"

#include <gtest/gtest.h>

namespace krv5controls {
namespace {

using namespace krv5model::test;

// Each test opens the scripted card in SetUp. Info fetches a control's description from the model
// and returns an empty one, failing the test, when the control is unknown.
class MixerButtonValuesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.OpenCard()); }

    krv5model::MIXERCONTROLA Info(uint32_t controlId)
    {
        krv5model::MixerControlRecord* record = nullptr;
        EXPECT_TRUE(rig.model->FindControl(controlId, &record));
        return record != nullptr ? record->info : krv5model::MIXERCONTROLA{};
    }

    ModelRig rig;
};

TEST_F(MixerButtonValuesTest, AMuteButtonWritesEveryChannel)
{
    // itemCount 0 takes the single-value path. The scripted mute has two channels, and both follow
    // the check.
    ASSERT_TRUE(WriteButtonCheck(*rig.model, Info(kMasterMute), 0, 0, true));
    EXPECT_EQ(rig.mixer->Values(kMasterMute), (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(ReadButtonCheck(*rig.model, kMasterMute, 0, 0), true);
    ASSERT_TRUE(WriteButtonCheck(*rig.model, Info(kMasterMute), 0, 0, false));
    EXPECT_EQ(rig.mixer->Values(kMasterMute), (std::vector<uint32_t>{0, 0}));
}

TEST_F(MixerButtonValuesTest, ASelectorItemSelectsItselfAndClearsOnlyItself)
{
    const krv5model::MIXERCONTROLA mux = Info(kRecordSource);
    rig.mixer->Values(kRecordSource) = {1, 0, 0, 1}; // as the device reports it
    // Ticking item 1 of the MUX zeroes the other items first, so only item 1 stays set and item 3
    // is cleared.
    ASSERT_TRUE(WriteButtonCheck(*rig.model, mux, 4, 1, true));
    EXPECT_EQ(rig.mixer->Values(kRecordSource), (std::vector<uint32_t>{0, 1, 0, 0}));
    for (uint32_t item = 0; item < 4; ++item) {
        EXPECT_EQ(ReadButtonCheck(*rig.model, kRecordSource, 4, item), item == 1) << item;
    }
    rig.mixer->Values(kRecordSource) = {1, 1, 0, 1};
    // Unticking clears item 1 alone and leaves items 0 and 3 as they were.
    ASSERT_TRUE(WriteButtonCheck(*rig.model, mux, 4, 1, false));
    EXPECT_EQ(rig.mixer->Values(kRecordSource), (std::vector<uint32_t>{1, 0, 0, 1}));
}

TEST_F(MixerButtonValuesTest, AMultipleSelectItemTogglesOnlyItself)
{
    const krv5model::MIXERCONTROLA select = Info(kRecordMixer);
    // entries is the device's own count. The button passes 3 items, and ReadItems sizes its array
    // to the larger of the two.
    const size_t entries = rig.mixer->Values(kRecordMixer).size();
    rig.mixer->Values(kRecordMixer).assign(entries, 0);
    rig.mixer->Values(kRecordMixer)[0] = 1;
    // A control that is not a MUX keeps entry 0 set when item 2 is ticked.
    ASSERT_TRUE(WriteButtonCheck(*rig.model, select, 3, 2, true));
    EXPECT_EQ(rig.mixer->Values(kRecordMixer)[0], 1u);
    EXPECT_EQ(rig.mixer->Values(kRecordMixer)[2], 1u);
}

TEST_F(MixerButtonValuesTest, AnItemBeyondTheCountOrAnUnknownControlWritesNothing)
{
    const std::vector<uint32_t> before = rig.mixer->Values(kRecordSource);
    // Index 4 with 4 items fails before any read, so the values stay equal to before.
    EXPECT_FALSE(WriteButtonCheck(*rig.model, Info(kRecordSource), 4, 4, true));
    EXPECT_EQ(ReadButtonCheck(*rig.model, kRecordSource, 4, 7), std::nullopt);
    EXPECT_EQ(rig.mixer->Values(kRecordSource), before);
    krv5model::MIXERCONTROLA unknown{};
    unknown.dwControlID = 0x999;
    // An id the model does not know fails in FindControl on both the write and the read path.
    EXPECT_FALSE(WriteButtonCheck(*rig.model, unknown, 2, 0, true));
    EXPECT_EQ(ReadButtonCheck(*rig.model, 0x999, 0, 0), std::nullopt);
}

// A link that counts what the model tells it.
class CountingLink : public CMixerControlLink {
public:
    // Records each notified control id, so the test sees which control the link currently
    // observes.
    void OnControlChange(uint32_t controlId, uint32_t) override { changes.push_back(controlId); }
    bool Update(bool) override { return true; }
    // Init registers, so each Bind registers the link with its new control.
    bool Init() override { return RegisterWithControl(); }
    std::vector<uint32_t> changes;
};

TEST_F(MixerButtonValuesTest, RebindingMovesTheRegistration)
{
    CountingLink link;
    ASSERT_TRUE(link.Bind(rig.model.get(), 0x10, kMasterMute));
    // The second Bind leaves kMasterMute first, so only the kWaveMute notification may arrive.
    ASSERT_TRUE(link.Bind(rig.model.get(), 0x11, kWaveMute));
    rig.model->NotifyObservers(kMasterMute, 0);
    rig.model->NotifyObservers(kWaveMute, 0);
    EXPECT_EQ(link.changes, (std::vector<uint32_t>{kWaveMute}));
    EXPECT_EQ(link.ControlInfo().dwControlID, kWaveMute);
    // The failed Bind has already left kWaveMute, so the next notification adds nothing to
    // changes.
    EXPECT_FALSE(link.Bind(rig.model.get(), 0x11, 0x999)) << "an unknown control";
    rig.model->NotifyObservers(kWaveMute, 0);
    EXPECT_EQ(link.changes.size(), 1u) << "the failed bind left the old control";
}

} // namespace
} // namespace krv5controls
