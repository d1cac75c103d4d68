// CAudioSlider: the skinned trackbar a volume strip places inside itself. A click
// beside the thumb moves the thumb there at once; a right click can switch the level
// display (the selection-range look) on and off; the range that look paints is the
// slider's own pair of levels, not the trackbar's selection.
#pragma once

#include "mixer/toolkit/CoolSliderCtrl.h"

class CAudioSlider : public CCoolSliderCtrl {
    DECLARE_DYNAMIC(CAudioSlider)
public:
    CAudioSlider() = default;
    ~CAudioSlider() override = default;
    CAudioSlider(const CAudioSlider&) = delete;
    CAudioSlider& operator=(const CAudioSlider&) = delete;

    // The ends of the painted level range; every range change sets both to the
    // maximum, so the painted range is empty.
    int Level1() const { return m_level1; }
    int Level2() const { return m_level2; }

    // When on, a right click switches the level display.
    void SetRightClickToggle(bool on) { m_rightClickToggle = on; }
    bool RightClickToggle() const { return m_rightClickToggle; }

    // The selection-range style, without a frame change.
    void ShowLevels(bool show);
    bool ShowsLevels() const;

protected:
    void PaintedSelection(int& start, int& end) const override;

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnSetRange(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    void MoveThumbTo(CPoint point);
    void StepUnderPointer(CPoint point, bool vertical);

    int m_level1 = 0;
    int m_level2 = 0;
    bool m_rightClickToggle = true;
};
