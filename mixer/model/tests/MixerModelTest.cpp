// The model over scripted devices: which device Open takes, what its tables hold,
// how the accessors move values, and who is told of changes.
#include "mixer/model/tests/ModelFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace krv5model::test {
namespace {

using ::testing::ElementsAre;

// Records each call in order and then runs onCall, so a test can act from inside a notification.
class CountingObserver : public IMixerObserver {
public:
    void OnControlChange(uint32_t controlId, uint32_t refreshInfo) override
    {
        calls.emplace_back(controlId, refreshInfo);
        if (onCall) {
            onCall();
        }
    }
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    std::function<void()> onCall;
};

TEST(ValueKind, FollowsTheControlTypeTable)
{
    struct Case {
        uint32_t type;
        uint32_t kind;
    } const cases[] = {
        {0x10010000, kKindBoolean},  {0x20010000, kKindBoolean},  {0x20010005, kKindBoolean},
        {0x20010006, kKindNone},     {0x21010000, kKindBoolean},  {0x10020001, kKindSigned},
        {0x30040000, kKindSigned},   {0x40020002, kKindSigned},   {0x40020003, kKindNone},
        {0x10030000, kKindUnsigned}, {0x50030003, kKindUnsigned}, {0x61030000, kKindUnsigned},
        {0x50030004, kKindUnsigned | kKindListText},              {0x70010001, kKindBoolean | kKindListText},
        {0x71010000, kKindBoolean | kKindListText},               {0x00000000, kKindNone},
        {0x6000000F, kKindNone},
    };
    for (const Case& c : cases) {
        // Traces each type in hex, so a failing case names its type; type 0 and unlisted types
        // must give kKindNone.
        SCOPED_TRACE(testing::Message() << std::hex << c.type);
        EXPECT_EQ(ValueKindOf(c.type), c.kind);
    }
    EXPECT_TRUE(IsMeterType(0x10020001));
    EXPECT_FALSE(IsMeterType(0x20010002));
}

TEST(MixerModelOpen, TakesTheFirstDeviceMatchingEveryGivenCriterion)
{
    struct Case {
        const char* name;
        uint16_t mid;
        uint16_t pid;
        // Going by the cases, a null name and zero IDs constrain nothing, and names match exactly
        // and case-sensitively. Every given criterion must also hold on the same device, and the
        // first such device wins.
        int device;  // -1: none matches
    } const cases[] = {
        {nullptr, 0, 0, 0},          {"Vantrel Wave", 0, 0, 0}, {"Other Mixer", 0, 0, 1},
        {"vantrel wave", 0, 0, -1},  {"Vantrel", 0, 0, -1},     {nullptr, 2, 0, 1},
        {nullptr, 0, 104, 0},        {"Vantrel Wave", 2, 0, -1}, {nullptr, 2, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(no name)");
        ModelRig rig;
        EXPECT_EQ(rig.model->Open(c.name, c.mid, c.pid), c.device >= 0);
        // openedDevice stays -1 when no device matches, so a failed match never reaches the
        // mixer's Open.
        EXPECT_EQ(rig.mixer->openedDevice, c.device);
        EXPECT_TRUE(rig.messages.empty());
    }
}

TEST(MixerModelOpen, NoDeviceAtAllFailsQuietly)
{
    // With an empty device list, Open fails without any message.
    ModelRig rig(std::vector<FakeDevice>{});
    EXPECT_FALSE(rig.OpenCard());
    EXPECT_TRUE(rig.messages.empty());
}

TEST(MixerModelOpen, ADeviceThatWillNotOpenIsNamedInAStopMessage)
{
    ModelRig rig;
    rig.mixer->refuseOpen = true;
    EXPECT_FALSE(rig.OpenCard());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0].first, "The specified audio mixer device could not be opened:\n\n\tVantrel Wave\n");
    EXPECT_EQ(rig.messages[0].second, MessageIcon::Stop);
}

TEST(MixerModelOpen, WithoutANotificationWindowItSaysSoAndStillWorks)
{
    ModelRig rig;
    rig.window->refuseCreate = true;
    ASSERT_TRUE(rig.OpenCard());
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0].first, "Error creating Callback Window Handle");
    // Without a window the mixer is opened with window 0, and values can still be written.
    EXPECT_EQ(rig.mixer->openedWindow, 0u);
    EXPECT_TRUE(rig.model->SetUnsignedPair(kMasterVolume, 1, 2));
}

TEST(MixerModelOpen, HiddenLinesAndTheirControlsStayOutOfTheTables)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    // The window's handle is what the mixer's Open receives.
    EXPECT_EQ(rig.mixer->openedWindow, rig.window->Handle());
    EXPECT_EQ(rig.model->GetDestinationCount(), 3u);
    EXPECT_STREQ(rig.model->GetDestinationName(1), "Recording Control");
    EXPECT_EQ(rig.model->GetSourceCount(0), 3u);
    EXPECT_EQ(rig.model->GetSourceCount(2), 0u);  // "NA" destination

    MixerLineRecord* line = nullptr;
    MixerControlRecord* control = nullptr;
    EXPECT_FALSE(rig.model->FindLine(0x30, &line));
    EXPECT_FALSE(rig.model->FindLine(0x31, &line));
    EXPECT_FALSE(rig.model->FindControl(kHiddenDestinationVolume, &control));
    EXPECT_FALSE(rig.model->FindControl(kHiddenDestinationSourceVolume, &control));
    // A hidden destination keeps a line record, reached with source -1, but it holds no controls;
    // its ID and its controls' IDs are not found.
    ASSERT_TRUE(rig.model->GetLine(2, -1, &line));
    EXPECT_TRUE(line->IsHidden());
    EXPECT_EQ(line->line.cControls, 0u);

    EXPECT_FALSE(rig.model->FindLine(0x12, &line));  // "NA" source
    EXPECT_FALSE(rig.model->FindControl(kHiddenSourceVolume, &control));
    ASSERT_TRUE(rig.model->GetLine(0, 1, &line));
    EXPECT_TRUE(line->IsHidden());
    EXPECT_TRUE(rig.model->FindLine(0x11, &line));
    EXPECT_TRUE(rig.model->FindLine(0x13, &line));
    EXPECT_TRUE(rig.model->FindControl(kCdVolume, &control));
}

TEST(MixerModelOpen, ValueCountsAndBuffersFollowUniformAndMultipleFlags)
{
    struct Case {
        uint32_t id;
        uint32_t count;
        uint32_t channels;
        uint32_t items;
        bool texts;
    } const cases[] = {
        {kMasterVolume, 2, 2, 0, false}, {kWaveMute, 1, 1, 0, false},     {kRecordSource, 4, 1, 4, true},
        {kRecordMixer, 6, 2, 3, true},   {kCdUnknownType, 2, 2, 0, false},
    };
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    // Counts follow one channel when uniform, else the line's channels, times the items when
    // multiple; kRecordMixer, for example, has 2 × 3 = 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MixerControlRecord* record = nullptr;
        ASSERT_TRUE(rig.model->FindControl(c.id, &record));
        EXPECT_EQ(record->count, c.count);
        EXPECT_EQ(record->values.cChannels, c.channels);
        EXPECT_EQ(record->values.cMultipleItems, c.items);
        const bool hasValues = record->kind != kKindNone;
        // A control of no value kind gets no value buffer, and only list-text controls get text
        // buffers.
        EXPECT_EQ(record->valueBuffer.size(), hasValues ? c.count : 0u);
        EXPECT_EQ(record->textBuffer.size(), c.texts ? c.count : 0u);
        MIXERCONTROLDETAILS* texts = nullptr;
        // FindListText succeeds for any control in the table and gives null when the control has
        // no texts.
        EXPECT_TRUE(rig.model->FindListText(c.id, &texts));
        EXPECT_EQ(texts != nullptr, c.texts);
    }
    MixerControlRecord* record = nullptr;
    EXPECT_FALSE(rig.model->FindControl(kCdNoType, &record));  // type 0: no record in the table
    // A type-0 control is absent from the ID table but still sits at its place in the line's
    // control list.
    ASSERT_TRUE(rig.model->GetLineControl(0, 2, 2, &record));
    EXPECT_EQ(record->info.dwControlType, 0u);
    ASSERT_TRUE(rig.model->FindControl(kRecordSource, &record));
    // Without a scripted item name, the fake supplies "Item N".
    EXPECT_STREQ(record->textBuffer[2].szName, "Item 2");
}

TEST(MixerModelValues, SettersWriteTheirFormsAndGettersReadTheDeviceAfresh)
{
    ModelRig rig;
    rig.mixer->Values(kMasterVolume) = {100, 200};
    ASSERT_TRUE(rig.OpenCard());

    // A single boolean goes to every channel.
    EXPECT_TRUE(rig.model->SetBooleanValue(kMasterMute, 1));
    EXPECT_THAT(rig.mixer->Values(kMasterMute), ElementsAre(1u, 1u));
    // A single unsigned value changes only the first channel; the second is written as the model
    // last read it, 200.
    EXPECT_TRUE(rig.model->SetUnsignedValue(kMasterVolume, 7));
    EXPECT_THAT(rig.mixer->Values(kMasterVolume), ElementsAre(7u, 200u));
    // Signed values are stored as their bit pattern, so -1 becomes 0xFFFFFFFF.
    EXPECT_TRUE(rig.model->SetSignedPair(kMasterVolume, -1, 3));
    EXPECT_THAT(rig.mixer->Values(kMasterVolume), ElementsAre(0xFFFFFFFFu, 3u));
    const uint32_t select[4] = {0, 0, 1, 0};
    EXPECT_TRUE(rig.model->SetBooleanValues(kRecordSource, select, 1));  // byte size not consulted
    EXPECT_THAT(rig.mixer->Values(kRecordSource), ElementsAre(0u, 0u, 1u, 0u));

    // The getters see values changed behind the model's back, so each getter reads the device.
    rig.mixer->Values(kMasterVolume) = {11, 22};
    uint32_t first = 0;
    uint32_t second = 0;
    EXPECT_TRUE(rig.model->GetUnsignedPair(kMasterVolume, &first, &second));
    EXPECT_EQ(first, 11u);
    EXPECT_EQ(second, 22u);
    rig.mixer->Values(kMasterVolume) = {33, 44};
    int32_t single = 0;
    EXPECT_TRUE(rig.model->GetSignedValue(kMasterVolume, &single));
    EXPECT_EQ(single, 33);
    uint32_t all[4] = {};
    EXPECT_TRUE(rig.model->GetBooleanValues(kRecordSource, all, sizeof all));
    EXPECT_THAT(all, ElementsAre(0u, 0u, 1u, 0u));
}

TEST(MixerModelValues, AnUnknownControlOrAPairOnOneValueChangesNothing)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    uint32_t value = 5;
    EXPECT_FALSE(rig.model->SetUnsignedValue(kHiddenSourceVolume, 1));
    EXPECT_FALSE(rig.model->GetUnsignedValue(0x999, &value));
    // kWaveMute holds one value, so a pair is refused.
    EXPECT_FALSE(rig.model->SetBooleanPair(kWaveMute, 1, 1));
    // The failed read left the output as it was.
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(rig.mixer->Writes(kHiddenSourceVolume) + rig.mixer->Writes(kWaveMute), 0);
}

// A control of a type the model does not read is in the table but has no value
// buffer: every accessor refuses it instead of writing through a null buffer.
TEST(MixerModelValues, AControlWithoutAValueBufferRefusesEveryForm)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    CMixerModel& model = *rig.model;
    const uint32_t values[2] = {1, 2};
    const int32_t signedValues[2] = {-1, -2};
    uint32_t out[2] = {7, 7};
    int32_t signedOut[2] = {7, 7};
    EXPECT_FALSE(model.SetUnsignedValues(kCdUnknownType, values, sizeof values));
    EXPECT_FALSE(model.SetBooleanValues(kCdUnknownType, values, sizeof values));
    EXPECT_FALSE(model.SetSignedValues(kCdUnknownType, signedValues, sizeof signedValues));
    EXPECT_FALSE(model.SetUnsignedPair(kCdUnknownType, 1, 2));
    EXPECT_FALSE(model.SetSignedPair(kCdUnknownType, 1, 2));
    EXPECT_FALSE(model.SetUnsignedValue(kCdUnknownType, 1));
    EXPECT_FALSE(model.SetSignedValue(kCdUnknownType, 1));
    EXPECT_FALSE(model.SetBooleanValue(kCdUnknownType, 1));
    EXPECT_FALSE(model.GetUnsignedValues(kCdUnknownType, out, sizeof out));
    EXPECT_FALSE(model.GetSignedValues(kCdUnknownType, signedOut, sizeof signedOut));
    EXPECT_FALSE(model.GetBooleanPair(kCdUnknownType, &out[0], &out[1]));
    EXPECT_FALSE(model.GetSignedValue(kCdUnknownType, &signedOut[0]));
    EXPECT_THAT(out, ElementsAre(7u, 7u));
    EXPECT_THAT(signedOut, ElementsAre(7, 7));
    EXPECT_EQ(rig.mixer->Writes(kCdUnknownType), 0);
}

TEST(MixerModelValues, ARefusedWriteKeepsTheCallersValuesUntilTheNextRead)
{
    ModelRig rig;
    rig.mixer->Values(kMasterVolume) = {10, 20};
    ASSERT_TRUE(rig.OpenCard());
    rig.mixer->refuseWrites = true;
    // The refused write leaves the caller's values in the record until ReadControl fetches the
    // device's values again.
    EXPECT_FALSE(rig.model->SetUnsignedPair(kMasterVolume, 1, 2));
    MixerControlRecord* record = nullptr;
    ASSERT_TRUE(rig.model->FindControl(kMasterVolume, &record));
    EXPECT_EQ(record->Values()[0], 1u);
    EXPECT_TRUE(rig.model->ReadControl(*record));
    EXPECT_EQ(record->Values()[0], 10u);
}

TEST(MixerModelObservers, ADeviceChangeReachesEachRegistrationOfItsControlOnly)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    CountingObserver twice;
    CountingObserver other;
    // The same observer added twice is two registrations, and each is notified.
    ASSERT_TRUE(rig.model->AddObserver(kMasterVolume, &twice));
    ASSERT_TRUE(rig.model->AddObserver(kMasterVolume, &twice));
    ASSERT_TRUE(rig.model->AddObserver(kMasterMute, &other));
    EXPECT_FALSE(rig.model->AddObserver(0x999, &other));

    INotificationTarget* target = rig.window->Target();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->OnMixerControlChange(rig.model->Handle(), kMasterVolume));
    EXPECT_THAT(twice.calls, ElementsAre(std::pair{uint32_t{kMasterVolume}, 0u}, std::pair{uint32_t{kMasterVolume}, 0u}));
    EXPECT_TRUE(other.calls.empty());

    // A change reported for another handle is refused and notifies no one.
    EXPECT_FALSE(target->OnMixerControlChange(rig.model->Handle() + 1, kMasterVolume));  // another handle
    EXPECT_EQ(twice.calls.size(), 2u);

    // Each removal takes away one registration.
    EXPECT_TRUE(rig.model->RemoveObserver(kMasterVolume, &twice));
    target->OnMixerControlChange(rig.model->Handle(), kMasterVolume);
    EXPECT_EQ(twice.calls.size(), 3u);
    EXPECT_TRUE(rig.model->RemoveObserver(kMasterVolume, &twice));
    EXPECT_FALSE(rig.model->NotifyObservers(kMasterVolume, 0));  // the emptied list is gone
    EXPECT_TRUE(rig.model->RemoveObserver(kMasterVolume, &twice));  // no list: nothing to do
    EXPECT_FALSE(rig.model->RemoveObserver(kMasterMute, &twice));   // not in the list
}

TEST(MixerModelObservers, AnObserverMayUnregisterItselfOrTheNextWhileCalled)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    CountingObserver first;
    CountingObserver second;
    CountingObserver third;
    for (CountingObserver* o : {&first, &second, &third}) {
        rig.model->AddObserver(kMasterMute, o);
    }
    // The first observer removes itself while it is called; the second removes the third before
    // its turn, so the third is never called.
    first.onCall = [&] { rig.model->RemoveObserver(kMasterMute, &first); };
    second.onCall = [&] { rig.model->RemoveObserver(kMasterMute, &third); };
    EXPECT_TRUE(rig.model->NotifyObservers(kMasterMute, 0));
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(third.calls.empty());
}

TEST(MixerModelObservers, MetersArePolledByTheTimerOnlyWhileOneIsWatched)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    CountingObserver volume;
    CountingObserver meter;
    rig.model->AddObserver(kMasterVolume, &volume);
    EXPECT_EQ(rig.window->timerStarts, 0);  // non-meter links never start it
    EXPECT_FALSE(rig.model->MeterTimerRunning());

    rig.model->AddObserver(kMasterMeter, &meter);
    // The first meter registration starts the timer with the 50 ms period.
    EXPECT_EQ(rig.window->timerId, 777u);
    EXPECT_EQ(rig.window->timerPeriod, 50u);
    // A second registration does not start it again.
    rig.model->AddObserver(kMasterMeter, &meter);
    EXPECT_EQ(rig.window->timerStarts, 1);

    // One tick calls the meter observer once per registration.
    rig.window->Target()->OnMeterTimer();
    EXPECT_EQ(meter.calls.size(), 2u);
    EXPECT_TRUE(volume.calls.empty());
    EXPECT_FALSE(rig.model->NotifyObservers(kMasterMeter, 0));  // meters are not notified

    // The timer stops only when the last meter registration goes, and StopTimer clears the fake's
    // recorded ID.
    rig.model->RemoveObserver(kMasterMeter, &meter);
    EXPECT_TRUE(rig.model->MeterTimerRunning());
    rig.model->RemoveObserver(kMasterMeter, &meter);
    EXPECT_FALSE(rig.model->MeterTimerRunning());
    EXPECT_EQ(rig.window->timerId, 0u);
}

TEST(MixerModelOpen, ReopeningClosesTheEarlierHandleAndRebuildsTheTables)
{
    ModelRig rig;
    ASSERT_TRUE(rig.OpenCard());
    // Opening another device closes the first handle and rebuilds the tables from the new device.
    ASSERT_TRUE(rig.model->Open("Other Mixer", 0, 0));
    EXPECT_EQ(rig.mixer->closes, 1);
    MixerControlRecord* record = nullptr;
    EXPECT_FALSE(rig.model->FindControl(kMasterVolume, &record));
    EXPECT_TRUE(rig.model->FindControl(0x71, &record));
}

} // namespace
} // namespace krv5model::test
