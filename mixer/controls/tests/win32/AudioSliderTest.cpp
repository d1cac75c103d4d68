// CAudioSlider in real windows: a click beside the thumb against the channel and
// thumb the real trackbar reports, the right-click toggle and the painted levels.
#include "mixer/controls/AudioSlider.h"
#include "mixer/controls/tests/win32/BoundControlsFixture.h"
#include "mixer/toolkit/tests/Surface.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace boundtest {
namespace {

constexpr DWORD kVertical = WS_CHILD | WS_VISIBLE | TBS_VERT | TBS_AUTOTICKS;
constexpr DWORD kHorizontal = WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_AUTOTICKS;

struct Geometry {
    int start; // the channel along the slider's axis
    int end;
    int thumbLength;
    RECT thumb;
};

// What the trackbar reports, turned along the axis whichever way it reports a
// vertical channel.
Geometry Measure(const CSliderCtrl& slider, bool vertical)
{
    RECT channel = {};
    RECT thumb = {};
    slider.GetChannelRect(&channel);
    slider.GetThumbRect(&thumb);
    const bool upright = channel.bottom - channel.top > channel.right - channel.left;
    if (vertical && upright) {
        return {channel.top, channel.bottom, thumb.bottom - thumb.top, thumb};
    }
    return {channel.left, channel.right, vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left,
            thumb};
}

class AudioSliderTest : public BoundControlsTest {
protected:
    CAudioSlider& Make(DWORD style, const RECT& rect, int minimum, int maximum)
    {
        m_slider = std::make_unique<CAudioSlider>();
        EXPECT_TRUE(m_slider->Create(style, rect, &parent, 700));
        m_slider->SetRange(minimum, maximum, TRUE);
        m_slider->SetPos(minimum);
        Pump();
        return *m_slider;
    }
    void Press(CAudioSlider& slider, POINT at, UINT down, UINT up)
    {
        ::SendMessageA(slider.m_hWnd, down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON,
                       MAKELPARAM(at.x, at.y));
        ::SendMessageA(slider.m_hWnd, up, 0, MAKELPARAM(at.x, at.y));
        Pump();
    }

    std::unique_ptr<CAudioSlider> m_slider;
};

// The position comes from the channel the trackbar reports; where that formula leaves
// the thumb just beside the pointer, the slider steps it under the pointer, so that
// the trackbar takes the click on the thumb and does not page past the pointer.
TEST_F(AudioSliderTest, AClickBesideTheThumbPutsTheThumbUnderThePointer)
{
    struct Case {
        const char* what;
        bool vertical;
        int minimum, maximum;
        int along; // where the click lands along the axis; -1: the channel's far end
    };
    const Case cases[] = {
        {"vertical volume", true, 0, 31, 100},
        {"vertical volume near the top", true, 0, 31, 40},
        {"beyond the range: clamped", true, 0, 31, -1},
        {"balance left of the centre", false, -31, 31, 60},
        {"balance right of the centre", false, -31, 31, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAudioSlider& slider = c.vertical ? Make(kVertical, {10, 10, 50, 210}, c.minimum, c.maximum)
                                          : Make(kHorizontal, {10, 10, 210, 40}, c.minimum, c.maximum);
        const Geometry g = Measure(slider, c.vertical);
        const int along = c.along >= 0 ? c.along : g.end;
        const int across = c.vertical ? (g.thumb.left + g.thumb.right) / 2 : (g.thumb.top + g.thumb.bottom) / 2;
        const POINT at = c.vertical ? POINT{across, along} : POINT{along, across};
        ASSERT_FALSE(::PtInRect(&g.thumb, at)) << "the click lands beside the thumb";
        const double share = static_cast<double>(along - g.start) / (g.end - g.thumbLength / 2 - g.start);
        const int formula = static_cast<int>(c.minimum + (c.maximum - c.minimum) * share);

        parent.scrolls.clear();
        ::SendMessageA(slider.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        RECT thumb = {};
        slider.GetThumbRect(&thumb);
        const int position = slider.GetPos();
        ::SendMessageA(slider.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump();

        if (c.along < 0) {
            EXPECT_EQ(position, c.maximum);
            continue;
        }
        EXPECT_TRUE(::PtInRect(&thumb, at)) << "position " << position << ", formula " << formula;
        EXPECT_LE(std::abs(position - formula), 2) << formula;
        EXPECT_EQ(slider.GetPos(), position) << "no page step after it";
        EXPECT_FALSE(parent.scrolls.empty()) << "the trackbar reported the move";
    }
}

TEST_F(AudioSliderTest, TheVolumeSliderOfThePartsGeometryGoesToFifteen)
{
    // Sized so that the trackbar's channel runs 10 ... 190 with a thumb 10 high,
    // or as near as this trackbar allows: the formula is checked on what it reports.
    CAudioSlider& slider = Make(kVertical, {10, 10, 50, 210}, 0, 31);
    const Geometry g = Measure(slider, true);
    const int expected = static_cast<int>(31.0 * (100 - g.start) / (g.end - g.thumbLength / 2 - g.start));
    Press(slider, {(g.thumb.left + g.thumb.right) / 2, 100}, WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_EQ(slider.GetPos(), expected) << "channel " << g.start << "..." << g.end << ", thumb "
                                         << g.thumbLength;
    if (g.start == 10 && g.end == 190 && g.thumbLength == 10) {
        EXPECT_EQ(slider.GetPos(), 15);
    }
}

TEST_F(AudioSliderTest, AClickOnTheThumbLeavesThePositionToTheDrag)
{
    CAudioSlider& slider = Make(kVertical, {10, 10, 50, 210}, 0, 31);
    slider.SetPos(7);
    const Geometry g = Measure(slider, true);
    Press(slider, {(g.thumb.left + g.thumb.right) / 2, (g.thumb.top + g.thumb.bottom) / 2}, WM_LBUTTONDOWN,
          WM_LBUTTONUP);
    EXPECT_EQ(slider.GetPos(), 7);
}

TEST_F(AudioSliderTest, ARightClickSwitchesTheLevelDisplayWhileTheToggleIsOn)
{
    CAudioSlider& slider = Make(kVertical, {10, 10, 50, 210}, 0, 31);
    EXPECT_TRUE(slider.RightClickToggle()) << "on after construction";
    EXPECT_FALSE(slider.ShowsLevels());
    Press(slider, {20, 20}, WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_TRUE(slider.ShowsLevels());
    Press(slider, {20, 20}, WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_FALSE(slider.ShowsLevels());

    slider.SetRightClickToggle(false);
    Press(slider, {20, 20}, WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_FALSE(slider.ShowsLevels());
}

TEST_F(AudioSliderTest, EveryRangeChangeEmptiesTheLevelsAndTheTrackbarsSelectionIsNotPainted)
{
    CAudioSlider& slider = Make(kVertical, {10, 10, 50, 210}, 0, 31);
    EXPECT_EQ(slider.Level1(), 31);
    EXPECT_EQ(slider.Level2(), 31);
    ::SendMessageA(slider.m_hWnd, TBM_SETRANGE, TRUE, MAKELPARAM(-5, 63));
    EXPECT_EQ(slider.Level1(), 63);
    EXPECT_EQ(slider.Level2(), 63);

    slider.ShowLevels(true);
    ::UpdateWindow(slider.m_hWnd);
    const auto before = std::make_unique<toolkittest::Surface>(40, 200, RGB(1, 2, 3));
    auto capture = [&](const toolkittest::Surface& into) {
        const HDC dc = ::GetDC(slider.m_hWnd);
        ::BitBlt(into.Dc(), 0, 0, 40, 200, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(slider.m_hWnd, dc);
    };
    capture(*before);
    slider.SetSelection(-5, 63); // a level display never paints the trackbar's own
    ::InvalidateRect(slider.m_hWnd, nullptr, FALSE);
    ::UpdateWindow(slider.m_hWnd);
    const toolkittest::Surface after(40, 200, RGB(1, 2, 3));
    capture(after);
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 40; ++x) {
            differing += before->At(x, y) != after.At(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace boundtest
