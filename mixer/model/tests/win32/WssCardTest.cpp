// The card's mixer model as the Windows program builds it, under Wine against a
// Linux krv5-card (the ctest fixture names it in KRV5_CARD; Card71 expects a 7.1
// board): opening by name, the snapshot, values reaching the board, and a second
// program's changes reaching this one's observers.
#include "mixer/model/tests/FakeMixer.h"
#include "mixer/model/tests/win32/CountingObserver.h"
#include "mixer/model/tests/win32/MessagePump.h"
#include "mixer/model/win32/WindowsCardModel.h"
#include "platform/mixer/win32/MixerApi.h"
#include "transport/CardAddress.h"
#include "transport/ControlClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krv5model::test {
namespace {

namespace mx = krv5mixer;

constexpr DWORD kWaitMs = 10000;
// Playback sources of the 7.1 board's speakers destination; control 0 is the volume.
constexpr int kFrontSource = 2;
constexpr int kRearSource = 3;

// A DAC/ADC converter register as the card host decoded it, e.g. "0x01" -> "0x1A0".
std::string DacRegister(const std::string& reg)
{
    std::string error;
    const auto client = transport::ControlClient::Connect(transport::CardAddressFromEnvironment(), &error);
    if (!client) {
        ADD_FAILURE() << "no card host: " << error;
        return {};
    }
    std::string report;
    EXPECT_TRUE(client->QueryBoard(0, &report).Succeeded());
    const size_t section = report.find("DAC/ADC codec:");
    const size_t at = report.find(" " + reg + "=", section);
    if (section == std::string::npos || at == std::string::npos) {
        ADD_FAILURE() << "no DAC register " << reg << " in\n" << report;
        return {};
    }
    const size_t value = at + reg.size() + 2;
    return report.substr(value, report.find_first_of(" \n", value) - value);
}

// Runs the peer program with `arguments` while this thread keeps pumping messages;
// its exit code, or -1 when it could not start or did not end in time.
int RunPeer(const std::string& arguments)
{
    return RunWhilePumping(ProgramBeside("mixer_model_peer.exe"), arguments, kWaitMs);
}

std::string Write(uint32_t controlId, uint32_t left, uint32_t right)
{
    return std::to_string(controlId) + "=" + std::to_string(left) + "," + std::to_string(right);
}

class Card71 : public ::testing::Test {
protected:
    void SetUp() override
    {
        model_ = CreateWindowsCardModel(std::make_unique<RecordedMessages>(&messages_), nullptr, nullptr);
    }
    uint32_t VolumeOf(int source)
    {
        MixerControlRecord* record = nullptr;
        EXPECT_TRUE(model_->GetLineControl(0, source, 0, &record));
        return record ? record->info.dwControlID : 0;
    }

    std::vector<std::pair<std::string, MessageIcon>> messages_;
    std::unique_ptr<CKRV5Mixer> model_;
};

// The model's line record against what the mixer interface itself says.
void ExpectSameLine(const MixerLineRecord& record, const MIXERLINEA& line)
{
    EXPECT_EQ(record.line.dwLineID, line.dwLineID);
    EXPECT_STREQ(record.line.szName, line.szName);
    EXPECT_EQ(record.line.cChannels, line.cChannels);
    EXPECT_EQ(record.line.cConnections, line.cConnections);
    ASSERT_EQ(record.controls.size(), line.cControls);
}

// Every control of the line is in the model's table with the device's values.
void ExpectSameControls(CKRV5Mixer& model, HMIXER mixer, const MixerLineRecord& record)
{
    for (const MixerControlRecord& control : record.controls) {
        SCOPED_TRACE(control.info.szName);
        MixerControlRecord* found = nullptr;
        ASSERT_TRUE(model.FindControl(control.info.dwControlID, &found));
        EXPECT_EQ(found, &control);
        std::vector<DWORD> values(control.count);
        MIXERCONTROLDETAILS details = control.values;
        details.paDetails = values.data();
        ASSERT_EQ(mx::mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_OBJECTF_HMIXER),
                  MMSYSERR_NOERROR);
        EXPECT_EQ(std::vector<DWORD>(control.valueBuffer.begin(), control.valueBuffer.end()), values);
    }
}

TEST_F(Card71, OpensTheDeviceByItsExactNameAndSnapshotsEveryLineAndControl)
{
    EXPECT_FALSE(model_->Open("vantrel wave", 0, 0));
    ASSERT_TRUE(model_->Open("Vantrel Wave", 0, 0));
    EXPECT_TRUE(messages_.empty());
    EXPECT_STREQ(model_->Caps().szPname, "Vantrel Wave");
    ASSERT_EQ(model_->GetDestinationCount(), 2u);
    EXPECT_EQ(model_->GetSourceCount(0), 11u);
    EXPECT_EQ(model_->GetSourceCount(1), 6u);

    HMIXER mixer = nullptr;
    ASSERT_EQ(mx::mixerOpen(&mixer, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    for (uint32_t d = 0; d < model_->GetDestinationCount(); ++d) {
        for (int s = -1; s < static_cast<int>(model_->GetSourceCount(d)); ++s) {
            SCOPED_TRACE(testing::Message() << "destination " << d << " source " << s);
            MIXERLINEA line{};
            line.cbStruct = sizeof line;
            line.dwDestination = d;
            line.dwSource = s < 0 ? 0 : static_cast<DWORD>(s);
            const DWORD query = s < 0 ? MIXER_GETLINEINFOF_DESTINATION : MIXER_GETLINEINFOF_SOURCE;
            ASSERT_EQ(mx::mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_OBJECTF_HMIXER | query),
                      MMSYSERR_NOERROR);
            MixerLineRecord* record = nullptr;
            ASSERT_TRUE(model_->GetLine(d, s, &record));
            ExpectSameLine(*record, line);
            MixerLineRecord* byId = nullptr;
            ASSERT_TRUE(model_->FindLine(line.dwLineID, &byId));
            EXPECT_EQ(byId, record);
            ExpectSameControls(*model_, mixer, *record);
        }
    }
    EXPECT_EQ(mx::mixerClose(mixer), MMSYSERR_NOERROR);

    // The record selector's items come with their texts, the source lines' names.
    MixerControlRecord* selector = nullptr;
    ASSERT_TRUE(model_->GetDestinationControl(1, 0, &selector));
    ASSERT_EQ(selector->textBuffer.size(), 6u);
    MixerLineRecord* mic = nullptr;
    ASSERT_TRUE(model_->GetLine(1, 0, &mic));
    EXPECT_STREQ(selector->textBuffer[0].szName, mic->line.szName);
}

TEST_F(Card71, AValueSetThroughTheModelReachesTheBoardAndComesBackAsANotice)
{
    ASSERT_TRUE(model_->Open("Vantrel Wave", 0, 0));
    const uint32_t front = VolumeOf(kFrontSource);
    CountingObserver observer;
    ASSERT_TRUE(model_->AddObserver(front, &observer));
    // Level 32768 is -64 dB, DAC attenuation step 64 (word 0x1C0); 16384 is 0x1A0.
    ASSERT_TRUE(model_->SetUnsignedPair(front, 32768, 16384));
    EXPECT_EQ(DacRegister("0x00"), "0x1C0");
    EXPECT_EQ(DacRegister("0x01"), "0x1A0");
    uint32_t left = 0;
    uint32_t right = 0;
    ASSERT_TRUE(model_->GetUnsignedPair(front, &left, &right));
    EXPECT_EQ(left, 32768u);
    EXPECT_EQ(right, 16384u);
    // The program's own change is announced to it too, as the system's mixer does.
    EXPECT_TRUE(PumpUntil([&] { return observer.Calls(front) >= 1; }, kWaitMs));
    model_->RemoveObserver(front, &observer);
}

// Notices of node controls arrive in the order of the writes that caused them, so a
// later write of another control is the sign that every earlier notice is in. Each
// write here changes one channel: a volume write is one device change per channel,
// and a change of both may be announced once or twice (see the stereo case below).
TEST_F(Card71, AnotherProgramsChangeReachesTheObserversOnceAndAnUnchangedWriteNobody)
{
    ASSERT_TRUE(model_->Open("Vantrel Wave", 0, 0));
    const uint32_t front = VolumeOf(kFrontSource);
    const uint32_t rear = VolumeOf(kRearSource);
    uint32_t left = 0;
    uint32_t right = 0;
    ASSERT_TRUE(model_->GetUnsignedPair(front, &left, &right));
    const uint32_t newLeft = left == 20000 ? 30000 : 20000;
    uint32_t rearLeft = 0;
    uint32_t rearRight = 0;
    ASSERT_TRUE(model_->GetUnsignedPair(rear, &rearLeft, &rearRight));
    const uint32_t newRear = rearLeft == 50000 ? 60000 : 50000;

    CountingObserver observer;
    ASSERT_TRUE(model_->AddObserver(front, &observer));
    ASSERT_TRUE(model_->AddObserver(rear, &observer));
    // The peer changes the front, writes the same values again, then changes the rear.
    ASSERT_EQ(RunPeer(Write(front, newLeft, right) + " " + Write(front, newLeft, right) + " " +
                      Write(rear, newRear, rearRight)),
              0);
    ASSERT_TRUE(PumpUntil([&] { return observer.Calls(rear) >= 1; }, kWaitMs));
    EXPECT_EQ(observer.Calls(front), 1);
    EXPECT_EQ(observer.Calls(rear), 1);
    uint32_t nowLeft = 0;
    uint32_t nowRight = 0;
    ASSERT_TRUE(model_->GetUnsignedPair(front, &nowLeft, &nowRight));
    EXPECT_EQ(nowLeft, newLeft);
    EXPECT_EQ(nowRight, right);

    // This program's own unchanged write is announced to nobody either.
    ASSERT_TRUE(model_->SetUnsignedPair(front, newLeft, right));
    ASSERT_TRUE(model_->SetUnsignedPair(rear, newRear + 1, rearRight));
    ASSERT_TRUE(PumpUntil([&] { return observer.Calls(rear) >= 2; }, kWaitMs));
    EXPECT_EQ(observer.Calls(front), 1);
    EXPECT_EQ(observer.Calls(rear), 2);

    // Both channels changed: at least one notice, at most one per channel.
    ASSERT_EQ(RunPeer(Write(front, newLeft + 1, right + 1) + " " + Write(rear, newRear, rearRight)), 0);
    ASSERT_TRUE(PumpUntil([&] { return observer.Calls(rear) >= 3; }, kWaitMs));
    EXPECT_GE(observer.Calls(front), 2);
    EXPECT_LE(observer.Calls(front), 3);
    model_->RemoveObserver(front, &observer);
    model_->RemoveObserver(rear, &observer);
}

} // namespace
} // namespace krv5model::test
