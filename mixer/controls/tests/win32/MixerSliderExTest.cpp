// CMixerSliderEx in real windows over the scripted card: the sliders it places,
// what they show of a stereo or mono volume, what their moves write, and its
// registration with the model.
#include "mixer/controls/MixerSliderEx.h"
#include "mixer/controls/tests/win32/BoundControlsFixture.h"

#include <memory>

namespace boundtest {
namespace {

// The strip is a plain static-styled child window of the test parent, and the sliders it places
// become its children.
constexpr DWORD kStrip = WS_CHILD | WS_VISIBLE | SS_LEFT;

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE)); }

// Maps the child's screen rectangle into the parent's client coordinates, so the expected places
// below are measured from the strip's client area.
RECT PlaceIn(HWND child, HWND parent)
{
    RECT place = {};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Counts the scroll messages the strip receives (the strip is the sliders' parent).
class ScrollCounter {
public:
    // The hook sees only messages sent on this thread, which is where the test sends them; each
    // new counter starts again from zero.
    explicit ScrollCounter(HWND strip)
    {
        // These are static because the hook procedure gets no pointer back to its counter, so two
        // counters alive at once would share them.
        s_strip = strip;
        s_count = 0;
        m_hook = ::SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId());
    }
    ~ScrollCounter() { ::UnhookWindowsHookEx(m_hook); }
    ScrollCounter(const ScrollCounter&) = delete;
    ScrollCounter& operator=(const ScrollCounter&) = delete;

    int Count() const { return s_count; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        // A WH_CALLWNDPROC hook sees each sent message before the window gets it; only HC_ACTION
        // calls are counted, and every call is passed on along the chain.
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent->hwnd == s_strip &&
            (sent->message == WM_VSCROLL || sent->message == WM_HSCROLL)) {
            ++s_count;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline HWND s_strip = nullptr;
    static inline int s_count = 0;
    HHOOK m_hook = nullptr;
};

class MixerSliderExTest : public BoundControlsTest {
protected:
    void SetUp() override
    {
        BoundControlsTest::SetUp();
        // Thirty-two steps give each volume slider the range 0 to 31, which the expected positions
        // in these tests rely on.
        SetSteps(kStereoVolume, 32);
        SetSteps(kMonoVolume, 32);
    }
    CMixerSliderEx& Make(uint32_t lineId, uint32_t controlId, int height = 200)
    {
        // Assigning m_strip destroys any earlier strip, so a test can make several in turn; height
        // sets the strip height that the slider places are checked against.
        m_strip = std::make_unique<CMixerSliderEx>(rig.model.get(), lineId, controlId);
        EXPECT_TRUE(m_strip->Create("", kStrip, {20, 20, 60, 20 + height}, &parent, 300));
        Pump();
        return *m_strip;
    }
    // A scroll as the trackbar reports it to its parent.
    static void Scroll(const CAudioSlider& slider, UINT message, int position)
    {
        ::SendMessageA(slider.m_hWnd, TBM_SETPOS, TRUE, position);
        ::SendMessageA(::GetParent(slider.m_hWnd), message, MAKEWPARAM(TB_THUMBPOSITION, position),
                       reinterpret_cast<LPARAM>(slider.m_hWnd));
    }

    std::unique_ptr<CMixerSliderEx> m_strip;
};

TEST_F(MixerSliderExTest, AStereoStripShowsTheLouderChannelAndTheBalance)
{
    // 40000 is the louder channel, so it sets the volume, and 20000 is half of it, a balance of
    // -0.5 toward the left.
    rig.mixer->Values(kStereoVolume) = {40000, 20000};
    CMixerSliderEx& strip = Make(kStereoLine, kStereoVolume);
    ASSERT_NE(strip.VolumeSlider(), nullptr);
    ASSERT_NE(strip.BalanceSlider(), nullptr);
    const CAudioSlider& volume = *strip.VolumeSlider();
    const CAudioSlider& balance = *strip.BalanceSlider();

    EXPECT_EQ(volume.GetPos(), 13);  // 31 - 40000 / 2114
    EXPECT_EQ(balance.GetPos(), -15); // 31 × -0.5, toward zero
    EXPECT_EQ(volume.DefaultPosition(), 13) << "a double click returns here";
    EXPECT_EQ(balance.DefaultPosition(), -15);

    // The strip gives its sliders fixed child IDs, 789 for the volume and 790 for the balance.
    EXPECT_EQ(::GetDlgCtrlID(volume.m_hWnd), 789);
    EXPECT_EQ(::GetDlgCtrlID(balance.m_hWnd), 790);
    EXPECT_EQ(StyleOf(volume.m_hWnd) & 0xFFFF00FFu, 0x50010003u);
    EXPECT_EQ(StyleOf(balance.m_hWnd) & 0xFFFF00FFu, 0x50010001u);
    EXPECT_EQ(StyleOf(volume.m_hWnd) & TBS_ENABLESELRANGE, 0u);
    EXPECT_NE(StyleOf(strip.m_hWnd) & WS_CLIPCHILDREN, 0u);
    const RECT volumePlace = PlaceIn(volume.m_hWnd, strip.m_hWnd);
    const RECT balancePlace = PlaceIn(balance.m_hWnd, strip.m_hWnd);
    // The volume runs from one pixel below the top to 22 above the bottom, and the balance takes
    // the 20 pixels after it, ending one pixel above the bottom.
    EXPECT_EQ(volumePlace.top, 1);
    EXPECT_EQ(volumePlace.bottom, 200 - 22);
    EXPECT_EQ(volumePlace.right, 40);
    EXPECT_EQ(balancePlace.top, 200 - 21);
    EXPECT_EQ(balancePlace.bottom, 200 - 1);
    EXPECT_EQ(volume.GetRangeMax(), 31);
    EXPECT_EQ(balance.GetRangeMin(), -31);
    // Only the balance switches to its level display on a right click.
    EXPECT_FALSE(volume.RightClickToggle());
    EXPECT_TRUE(balance.RightClickToggle());

    // With both channels silent the volume falls to its bottom end, 31, and the balance keeps -15
    // because there is no louder channel to take it from.
    rig.mixer->Values(kStereoVolume) = {0, 0};
    rig.model->NotifyObservers(kStereoVolume, 0);
    EXPECT_EQ(volume.GetPos(), 31) << "silent: the bottom";
    EXPECT_EQ(balance.GetPos(), -15) << "and the balance stays";
}

TEST_F(MixerSliderExTest, MovingTheSlidersWritesTheVolumeAndKeepsTheBalance)
{
    rig.mixer->Values(kStereoVolume) = {40000, 20000};
    CMixerSliderEx& strip = Make(kStereoLine, kStereoVolume);
    CAudioSlider& volume = *strip.VolumeSlider();

    // Position 0 is the top: the louder left channel goes to 65535, and the right keeps the -15
    // balance, 65535 × 16 / 31 ≈ 33825.
    Scroll(volume, WM_VSCROLL, 0);
    EXPECT_EQ(rig.mixer->Values(kStereoVolume), (std::vector<uint32_t>{65535, 33825}));

    // The trackbar's own report of a key press reaches the strip the same way.
    ::SetFocus(volume.m_hWnd);
    ::SendMessageA(volume.m_hWnd, WM_KEYDOWN, VK_END, 0);
    // VK_END moves the trackbar to 31, its bottom end, and its own scroll report writes silence to
    // both channels.
    EXPECT_EQ(volume.GetPos(), 31);
    EXPECT_EQ(rig.mixer->Values(kStereoVolume), (std::vector<uint32_t>{0, 0}));

    // Moving the balance fully right keeps the louder 30000 as the volume, now on the right, and
    // drops the left to 0.
    rig.mixer->Values(kStereoVolume) = {30000, 10000};
    Scroll(*strip.BalanceSlider(), WM_HSCROLL, 31);
    EXPECT_EQ(rig.mixer->Values(kStereoVolume), (std::vector<uint32_t>{0, 30000}))
        << "the louder channel keeps the volume";
}

TEST_F(MixerSliderExTest, AMonoLineHasNoBalanceAndLosesTheRemainderOfAStep)
{
    CMixerSliderEx& strip = Make(kMonoLine, kMonoVolume);
    ASSERT_NE(strip.VolumeSlider(), nullptr);
    EXPECT_EQ(strip.BalanceSlider(), nullptr);
    // With no balance slider, the mono volume runs down to one pixel above the strip's bottom.
    EXPECT_EQ(PlaceIn(strip.VolumeSlider()->m_hWnd, strip.m_hWnd).bottom, 200 - 1);
    // One step of 65535 over 31 positions is 2114 after integer division, so the top position
    // writes 31 × 2114 = 65534.
    Scroll(*strip.VolumeSlider(), WM_VSCROLL, 0);
    EXPECT_EQ(rig.mixer->Values(kMonoVolume), (std::vector<uint32_t>{65534}));
}

TEST_F(MixerSliderExTest, RebindingToAMonoLineDisablesTheBalanceAndMovesTheRegistration)
{
    CMixerSliderEx& strip = Make(kStereoLine, kStereoVolume);
    const HWND balance = strip.BalanceSlider()->m_hWnd;
    ASSERT_TRUE(::IsWindowEnabled(balance));

    // Rebinding to a mono line keeps the balance window but disables it, and moves the
    // registration from the stereo volume to the mono one.
    ASSERT_TRUE(strip.Bind(rig.model.get(), kMonoLine, kMonoVolume));
    EXPECT_FALSE(::IsWindowEnabled(balance));
    EXPECT_FALSE(rig.model->NotifyObservers(kStereoVolume, 0));
    rig.mixer->Values(kMonoVolume) = {0};
    EXPECT_TRUE(rig.model->NotifyObservers(kMonoVolume, 0));
    EXPECT_EQ(strip.VolumeSlider()->GetPos(), 31);

    ::EnableWindow(strip.m_hWnd, FALSE);
    ::EnableWindow(strip.m_hWnd, TRUE);
    // Enabling the strip again enables the volume but leaves the balance off, since the mono line
    // has no second channel.
    EXPECT_TRUE(::IsWindowEnabled(strip.VolumeSlider()->m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(balance)) << "the old balance stays off";

    // A failed bind returns false and leaves the mono registration in place until the strip is
    // destroyed.
    EXPECT_FALSE(strip.Bind(rig.model.get(), kMonoLine, 0x999));
    strip.DestroyWindow();
    EXPECT_FALSE(rig.model->NotifyObservers(kMonoVolume, 0)) << "unregistered on destroy";
}

TEST_F(MixerSliderExTest, TicksComeAboutEveryTwelvePixelsOfHeight)
{
    struct Case {
        uint32_t steps;
        int height;
        DWORD every;
    };
    // A 240-pixel strip fits about 20 ticks at one per 12 pixels: 100 steps give a tick every 5,
    // and 16 steps, fewer than 20, give one on every step.
    for (const Case& c : {Case{100, 240, 5}, Case{16, 240, 1}}) {
        SetSteps(kMonoVolume, c.steps);
        CMixerSliderEx& strip = Make(kMonoLine, kMonoVolume, c.height);
        const CAudioSlider& volume = *strip.VolumeSlider();
        ASSERT_GT(volume.GetNumTics(), 3u) << c.steps;
        // The tic array lists only the inner ticks, without the range ends, so its first entry
        // equals the tick interval.
        const DWORD* inner = volume.GetTicArray();
        EXPECT_EQ(inner[0], c.every) << c.steps;
        EXPECT_EQ(inner[1] - inner[0], c.every) << c.steps;
    }
}

TEST_F(MixerSliderExTest, ASettingsLoadMakesTheLoadedPositionsTheResetPositionsAndFollowsTheDisabledBit)
{
    rig.mixer->Values(kStereoVolume) = {40000, 20000};
    CMixerSliderEx& strip = Make(kStereoLine, kStereoVolume);
    rig.mixer->Values(kStereoVolume) = {20000, 40000};
    // After the device swaps the channels the balance shows +15, but the positions a double click
    // returns to stay those taken at creation.
    rig.model->NotifyObservers(kStereoVolume, 0);
    EXPECT_EQ(strip.BalanceSlider()->GetPos(), 15);
    EXPECT_EQ(strip.BalanceSlider()->DefaultPosition(), -15) << "a device change keeps them";

    Record(kStereoVolume).info.fdwControl |= krv5model::kControlDisabled;
    // A notification with 1 is a settings load: it makes the current positions 13 and 15 the reset
    // positions and reads the disabled bit, which disables the strip and both sliders.
    rig.model->NotifyObservers(kStereoVolume, 1);
    EXPECT_EQ(strip.VolumeSlider()->DefaultPosition(), 13);
    EXPECT_EQ(strip.BalanceSlider()->DefaultPosition(), 15);
    EXPECT_FALSE(::IsWindowEnabled(strip.m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(strip.VolumeSlider()->m_hWnd)) << "the sliders follow";
    EXPECT_FALSE(::IsWindowEnabled(strip.BalanceSlider()->m_hWnd));
}

TEST_F(MixerSliderExTest, TheSlidersBackgroundRequestsGoToTheStripsParent)
{
    CMixerSliderEx& strip = Make(kStereoLine, kStereoVolume);
    CCoolBitmap* picture = nullptr;
    // The strip passes its sliders' background requests up, so it answers with the test parent's
    // bitmap and that parent's client rectangle in screen coordinates.
    EXPECT_EQ(::SendMessageA(strip.m_hWnd, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(&picture)), 1);
    EXPECT_EQ(picture, parent.LentPicture());
    RECT place = {};
    EXPECT_EQ(::SendMessageA(strip.m_hWnd, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(&place)), 1);
    POINT origin = {0, 0};
    ::ClientToScreen(parent.m_hWnd, &origin);
    EXPECT_EQ(place.left, origin.x);
    EXPECT_EQ(place.top, origin.y);
}

TEST_F(MixerSliderExTest, DraggingTheVolumeThroughItsRangeWritesOncePerScrollMessage)
{
    CMixerSliderEx& strip = Make(kStereoLine, kStereoVolume);
    CAudioSlider& volume = *strip.VolumeSlider();
    // Position 0 puts the thumb at the top, so the drag can cover the whole range on its way down.
    volume.SetPos(0);
    RECT thumb = {};
    volume.GetThumbRect(&thumb);
    const int x = (thumb.left + thumb.right) / 2;
    int y = (thumb.top + thumb.bottom) / 2;
    const int writes = rig.mixer->Writes(kStereoVolume);
    // Created after the write baseline is taken, the hook counts only the scroll messages the drag
    // causes.
    const ScrollCounter counter(strip.m_hWnd);

    ::SendMessageA(volume.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // Moving three pixels at a time past the strip's height reaches the bottom and makes the
    // trackbar report many scrolls along the way.
    for (; y < 200; y += 3) {
        ::SendMessageA(volume.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    }
    ::SendMessageA(volume.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Pump();

    EXPECT_EQ(volume.GetPos(), 31) << "dragged to the bottom";
    EXPECT_GT(counter.Count(), 10);
    // Each scroll message the strip received turned into exactly one device write, with none
    // dropped or doubled.
    EXPECT_EQ(rig.mixer->Writes(kStereoVolume) - writes, counter.Count());
    EXPECT_EQ(rig.mixer->Values(kStereoVolume), (std::vector<uint32_t>{0, 0}));
}

} // namespace
} // namespace boundtest
