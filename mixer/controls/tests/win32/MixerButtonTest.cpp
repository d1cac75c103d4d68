// CMixerButton in real windows over the scripted card: clicks write the control,
// the device's change notifications show its value and reach the parent.
#include "mixer/controls/MixerButton.h"
#include "mixer/controls/tests/win32/BoundControlsFixture.h"

#include <array>
#include <memory>
#include <string>

namespace boundtest {
namespace {

// An auto check box flips its own check state on each click, so every BM_CLICK below alternates
// between ticked and unticked.
constexpr DWORD kCheckBox = WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX;

// Reads at most 63 characters, so a longer caption comes back cut short, and a failed read gives
// an empty string.
std::string Caption(HWND window)
{
    char text[64] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

class MixerButtonTest : public BoundControlsTest {
protected:
    // Each row sits 30 pixels below the one before, so the three buttons of a MUX do not overlap;
    // a failed ASSERT_TRUE here returns only from this helper, not from the test.
    void Make(CMixerButton& button, UINT id, int row = 0)
    {
        ASSERT_TRUE(button.Create("?", kCheckBox, {10, 10 + 30 * row, 150, 30 + 30 * row}, &parent, id));
    }
    // Pumping afterwards delivers any posted messages the click caused before the test looks at
    // the mixer or the parent.
    void Click(const CMixerButton& button)
    {
        ::SendMessageA(button.m_hWnd, BM_CLICK, 0, 0);
        Pump();
    }
    static bool Checked(const CMixerButton& button) { return button.GetCheck() == BST_CHECKED; }
};

// The parent's commands list records only clicks that CWnd's own handling left untaken, so its two
// entries show the button passes BN_CLICKED on after writing the mute.
TEST_F(MixerButtonTest, AMuteClickWritesBothChannelsAndTheParentStillHearsTheClick)
{
    rig.mixer->Values(kStereoMute) = {0, 0};
    CMixerButton mute(rig.model.get(), kStereoLine, kStereoMute, 0, 0);
    Make(mute, 41);
    EXPECT_EQ(Caption(mute.m_hWnd), "Mute") << "the short name, set at creation";
    EXPECT_FALSE(Checked(mute));

    Click(mute);
    // A mute with two channels is written as a pair, so one click sets both entries.
    EXPECT_EQ(rig.mixer->Values(kStereoMute), (std::vector<uint32_t>{1, 1}));
    Click(mute);
    EXPECT_EQ(rig.mixer->Values(kStereoMute), (std::vector<uint32_t>{0, 0}));
    ASSERT_EQ(parent.commands.size(), 2u);
    EXPECT_EQ(parent.commands[0].id, 41u);
    EXPECT_EQ(parent.commands[0].code, static_cast<UINT>(BN_CLICKED));

    // A value changed behind the button shows only once the model notifies its observers of that
    // control.
    rig.mixer->Values(kStereoMute) = {1, 1}; // another program muted it
    rig.model->NotifyObservers(kStereoMute, 0);
    EXPECT_TRUE(Checked(mute));
}

TEST_F(MixerButtonTest, ButtonsOnTheItemsOfAMuxSelectOneSourceAndEachShowsItsOwnEntry)
{
    // The device starts with item 0 selected, so only the first button is created ticked.
    rig.mixer->Values(kSource) = {1, 0, 0};
    std::array<std::unique_ptr<CMixerButton>, 3> buttons;
    for (uint32_t item = 0; item < 3; ++item) {
        buttons[item] = std::make_unique<CMixerButton>(rig.model.get(), kRecordLine, kSource, 3, item);
        Make(*buttons[item], 50 + item, static_cast<int>(item));
        EXPECT_EQ(Caption(buttons[item]->m_hWnd), "Item " + std::to_string(item));
        EXPECT_EQ(Checked(*buttons[item]), item == 0);
    }

    // Selecting item 1 clears the other entries, and the click itself sends no change notification
    // to the parent.
    Click(*buttons[1]);
    EXPECT_EQ(rig.mixer->Values(kSource), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_TRUE(parent.notifications.empty()) << "only the device's notification tells";

    rig.model->NotifyObservers(kSource, 0);
    for (uint32_t item = 0; item < 3; ++item) {
        EXPECT_EQ(Checked(*buttons[item]), item == 1) << item;
    }
    // One notification arrives per button, each naming its own window and ID in the header; the
    // test expects wParam to carry the change code, not the control ID.
    ASSERT_EQ(parent.notifications.size(), 3u) << "every button tells its parent";
    for (uint32_t item = 0; item < 3; ++item) {
        const CMixerButton::NotifyRecord& record = parent.notifications[item].record;
        EXPECT_EQ(parent.notifications[item].wParam, static_cast<WPARAM>(CMixerButton::kControlChangedCode));
        EXPECT_EQ(record.header.hwndFrom, buttons[item]->m_hWnd);
        EXPECT_EQ(record.header.idFrom, 50u + item);
        EXPECT_EQ(record.header.code, CMixerButton::kControlChangedCode);
        EXPECT_EQ(record.lineId, kRecordLine);
        EXPECT_EQ(record.controlId, kSource);
    }

    // Unticking clears only its own entry of what the device reports now.
    rig.mixer->Values(kSource) = {1, 1, 0};
    // Button 1 is ticked after the notification, so this click unticks it, and the write keeps
    // entry 0 as read back from the device.
    Click(*buttons[1]);
    EXPECT_EQ(rig.mixer->Values(kSource), (std::vector<uint32_t>{1, 0, 0}));
}

TEST_F(MixerButtonTest, AnotherControlsChangeLeavesTheButtonAloneAndSendsNothing)
{
    rig.mixer->Values(kStereoMute) = {0, 0};
    CMixerButton mute(rig.model.get(), kStereoLine, kStereoMute, 0, 0);
    Make(mute, 41);
    rig.mixer->Values(kStereoMute) = {1, 1};
    // This read count later shows that a change to another control makes the button read nothing
    // from the device.
    const int reads = rig.mixer->Reads(kStereoMute);

    // Both paths are tried: the call made straight to the button and the one made through the
    // model.
    mute.OnControlChange(kMonoMute, 0); // as a model would call a link registered twice
    rig.model->NotifyObservers(kMonoMute, 0);

    // The device now holds {1, 1}, yet the button stays unticked because neither call named its
    // own control.
    EXPECT_FALSE(Checked(mute));
    EXPECT_EQ(rig.mixer->Reads(kStereoMute), reads);
    EXPECT_TRUE(parent.notifications.empty());
}

TEST_F(MixerButtonTest, BindingAnAttachedButtonMovesItsRegistrationAndDestroyingEndsIt)
{
    // A dialog's check box, attached and then bound by its page.
    const HWND existing = ::CreateWindowExA(0, "BUTTON", "Template", kCheckBox, 10, 10, 150, 20,
                                            parent.m_hWnd, reinterpret_cast<HMENU>(42), nullptr, nullptr);
    CMixerButton button;
    ASSERT_TRUE(button.SubclassWindow(existing));
    // A failed bind leaves the dialog's caption in place and registers no observer, so notifying
    // the unknown ID finds nobody.
    EXPECT_FALSE(button.Bind(rig.model.get(), kStereoLine, 0x999)) << "an unknown control";
    EXPECT_EQ(Caption(existing), "Template");
    EXPECT_FALSE(rig.model->NotifyObservers(0x999, 0));

    EXPECT_TRUE(button.Bind(rig.model.get(), kStereoLine, kStereoMute));
    EXPECT_EQ(Caption(existing), "Mute");
    // Binding again moves the registration: the stereo mute loses its observer, and only the mono
    // mute reaches the parent.
    EXPECT_TRUE(button.Bind(rig.model.get(), kMonoLine, kMonoMute));
    EXPECT_EQ(Caption(existing), "Mic Mute");
    EXPECT_FALSE(rig.model->NotifyObservers(kStereoMute, 0)) << "the first control lost it";
    EXPECT_TRUE(parent.notifications.empty());
    EXPECT_TRUE(rig.model->NotifyObservers(kMonoMute, 0));
    ASSERT_EQ(parent.notifications.size(), 1u);
    EXPECT_EQ(parent.notifications[0].record.lineId, kMonoLine);

    button.DestroyWindow();
    EXPECT_FALSE(rig.model->NotifyObservers(kMonoMute, 0)) << "unregistered on destroy";
}

TEST_F(MixerButtonTest, TheDisabledBitDisablesAndASettingsLoadWithoutItEnablesAgain)
{
    CMixerButton locked(rig.model.get(), kLockedLine, kLockedMute, 0, 0);
    Make(locked, 43);
    EXPECT_FALSE(::IsWindowEnabled(locked.m_hWnd));

    // Clearing the flag in the record is not enough on its own: a notification with 0 keeps the
    // description the button already holds, while 1, a settings load, reads it again and enables
    // the button.
    Record(kLockedMute).info.fdwControl &= ~krv5model::kControlDisabled;
    rig.model->NotifyObservers(kLockedMute, 0);
    EXPECT_FALSE(::IsWindowEnabled(locked.m_hWnd)) << "a plain change keeps the description";
    rig.model->NotifyObservers(kLockedMute, 1);
    EXPECT_TRUE(::IsWindowEnabled(locked.m_hWnd));
}

} // namespace
} // namespace boundtest
