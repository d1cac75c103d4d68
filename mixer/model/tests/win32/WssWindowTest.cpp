// The model's hidden notification window under Wine, over a scripted device: what
// the window is, which change notices reach the model, and the meter timer's ticks.
#include "mixer/model/WssMixer.h"
#include "mixer/model/tests/ModelFixture.h"
#include "mixer/model/tests/win32/CountingObserver.h"
#include "mixer/model/tests/win32/MessagePump.h"
#include "mixer/model/win32/NotificationWindow.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

namespace krv5model::test {
namespace {

constexpr DWORD kWaitMs = 5000;

struct WindowRig {
    WindowRig()
    {
        auto fake = std::make_unique<FakeMixerInterface>(ScriptedDevices());
        mixer = fake.get();
        model = std::make_unique<CWssMixer>(std::move(fake), std::make_unique<CNotificationWindow>(),
                                            std::make_unique<RecordedMessages>(&messages));
    }
    HWND Window() const { return reinterpret_cast<HWND>(mixer->openedWindow); }
    void Post(MixerHandle handle, uint32_t controlId) const
    {
        PostMessageA(Window(), MM_MIXM_CONTROL_CHANGE, static_cast<WPARAM>(handle), static_cast<LPARAM>(controlId));
    }

    FakeMixerInterface* mixer = nullptr;
    std::vector<std::pair<std::string, MessageIcon>> messages;
    std::unique_ptr<CWssMixer> model;
};

TEST(WssWindow, IsAHiddenTopLevelWindowThatPassesOnOnlyItsHandlesNotices)
{
    WindowRig rig;
    ASSERT_TRUE(rig.model->Open("Vantrel Wave", 0, 0));
    const HWND window = rig.Window();
    ASSERT_TRUE(IsWindow(window));
    char title[32] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "wss cb");
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(rig.messages.empty());

    CountingObserver observer;
    ASSERT_TRUE(rig.model->AddObserver(kMasterVolume, &observer));
    ASSERT_TRUE(rig.model->AddObserver(kMasterMute, &observer));
    // Another handle's notice first: by the time the mute's arrives, it was handled.
    rig.Post(rig.model->Handle() + 1, kMasterVolume);
    rig.Post(rig.model->Handle(), kMasterMute);
    ASSERT_TRUE(PumpUntil([&] { return observer.Calls(kMasterMute) == 1; }, kWaitMs));
    EXPECT_EQ(observer.Calls(kMasterVolume), 0);
    rig.Post(rig.model->Handle(), kMasterVolume);
    ASSERT_TRUE(PumpUntil([&] { return observer.Calls(kMasterVolume) == 1; }, kWaitMs));
    // A reopen keeps the window: notices still arrive on it.
    ASSERT_TRUE(rig.model->Open("Vantrel Wave", 0, 0));
    EXPECT_EQ(rig.Window(), window);
    rig.Post(rig.model->Handle(), kMasterMute);
    ASSERT_TRUE(PumpUntil([&] { return observer.Calls(kMasterMute) == 2; }, kWaitMs));

    rig.model->RemoveObserver(kMasterVolume, &observer);
    rig.model->RemoveObserver(kMasterMute, &observer);
    rig.model.reset();
    EXPECT_FALSE(IsWindow(window));
}

TEST(WssWindow, MeterTicksArriveOnlyWhileAMeterIsWatched)
{
    WindowRig rig;
    ASSERT_TRUE(rig.model->Open("Vantrel Wave", 0, 0));
    const HWND window = rig.Window();
    CountingObserver volume;
    CountingObserver meter;
    ASSERT_TRUE(rig.model->AddObserver(kMasterVolume, &volume));
    EXPECT_FALSE(KillTimer(window, CWssMixer::kMeterTimerId));  // no timer for other controls

    ASSERT_TRUE(rig.model->AddObserver(kMasterMeter, &meter));
    ASSERT_TRUE(rig.model->MeterTimerRunning());
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return meter.Calls(kMasterMeter) >= 3; }, kWaitMs));
    // Three ticks of a 50 ms timer cannot come sooner than 100 ms after it started.
    EXPECT_GE(GetTickCount() - start, 100u);
    EXPECT_EQ(volume.Calls(kMasterVolume), 0);
    EXPECT_EQ(rig.mixer->Reads(kMasterMeter), 1);  // the snapshot's: a tick only calls the links

    ASSERT_TRUE(rig.model->RemoveObserver(kMasterMeter, &meter));
    EXPECT_FALSE(rig.model->MeterTimerRunning());
    EXPECT_FALSE(KillTimer(window, CWssMixer::kMeterTimerId));  // the window's timer is gone
    const int ticks = meter.Calls(kMasterMeter);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    PumpPending();
    EXPECT_EQ(meter.Calls(kMasterMeter), ticks);
    rig.model->RemoveObserver(kMasterVolume, &volume);
}

} // namespace
} // namespace krv5model::test
