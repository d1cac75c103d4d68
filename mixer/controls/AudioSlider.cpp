#include "mixer/controls/AudioSlider.h"

#include "mixer/controls/VolumeArithmetic.h"

#include <optional>

IMPLEMENT_DYNAMIC(CAudioSlider, CCoolSliderCtrl)

BEGIN_MESSAGE_MAP(CAudioSlider, CCoolSliderCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(TBM_SETRANGE, OnSetRange)
    ON_MESSAGE(TBM_SETRANGEMIN, OnSetRange)
    ON_MESSAGE(TBM_SETRANGEMAX, OnSetRange)
END_MESSAGE_MAP()

namespace {

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongPtrA(window, GWL_STYLE)); }

} // namespace

void CAudioSlider::ShowLevels(bool show)
{
    const DWORD style = StyleOf(m_hWnd);
    const DWORD wanted = show ? style | TBS_ENABLESELRANGE : style & ~static_cast<DWORD>(TBS_ENABLESELRANGE);
    if (wanted != style) {
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        ::InvalidateRect(m_hWnd, nullptr, FALSE); // the next paint notes the new look
    }
}

bool CAudioSlider::ShowsLevels() const { return (StyleOf(m_hWnd) & TBS_ENABLESELRANGE) != 0; }

void CAudioSlider::PaintedSelection(int& start, int& end) const
{
    start = m_level1;
    end = m_level2;
}

LRESULT CAudioSlider::OnSetRange(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    m_level1 = m_level2 = GetRangeMax();
    return result;
}

void CAudioSlider::OnLButtonDown(UINT flags, CPoint point)
{
    MoveThumbTo(point);
    // The trackbar now finds its thumb under the pointer: it starts dragging and
    // reports the move to the parent.
    CCoolSliderCtrl::OnLButtonDown(flags, point);
}

void CAudioSlider::MoveThumbTo(CPoint point)
{
    RECT channel = {};
    RECT thumb = {};
    GetChannelRect(&channel);
    GetThumbRect(&thumb);
    if (::PtInRect(&thumb, point)) {
        return; // a drag of the thumb
    }
    const bool vertical = (StyleOf(m_hWnd) & TBS_VERT) != 0;
    int start = channel.left;
    int end = channel.right;
    // The system's trackbar reports a vertical channel lying down (left … right is
    // its extent along the axis); Wine's reports it upright.
    if (vertical && channel.bottom - channel.top > channel.right - channel.left) {
        start = channel.top;
        end = channel.bottom;
    }
    const int at = vertical ? point.y : point.x;
    const int thumbLength = vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    const std::optional<int> position =
        krv5controls::ClickPosition(at, start, end, thumbLength, minimum, maximum);
    if (position) {
        SetPos(*position); // the trackbar clamps a position beyond its range
        StepUnderPointer(point, vertical);
    }
}

// The formula ignores how the trackbar centres its thumb on a position, so the thumb
// can stop just beside the pointer; the trackbar would then take the click as a page
// step beyond it. Step toward the pointer until the thumb stands under it.
void CAudioSlider::StepUnderPointer(CPoint point, bool vertical)
{
    RECT thumb = {};
    GetThumbRect(&thumb);
    const int at = vertical ? point.y : point.x;
    const int direction = at < (vertical ? thumb.top : thumb.left) ? -1 : 1;
    for (int steps = GetRangeMax() - GetRangeMin(); steps > 0 && !::PtInRect(&thumb, point); --steps) {
        const int before = GetPos();
        SetPos(before + direction);
        GetThumbRect(&thumb);
        const int lead = vertical ? thumb.top : thumb.left;
        const int trail = vertical ? thumb.bottom : thumb.right;
        if (GetPos() == before || (direction < 0 ? at >= trail : at < lead)) {
            break; // at the end of the range, or the thumb jumped over the pointer
        }
    }
}

void CAudioSlider::OnRButtonDown(UINT, CPoint)
{
    if (m_rightClickToggle) {
        ShowLevels(!ShowsLevels());
    }
    Default();
}
