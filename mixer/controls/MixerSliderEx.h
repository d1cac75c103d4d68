// CMixerSliderEx: the volume strip of one mixer line. A skinned static bound to the
// line's volume control that places its audio sliders inside itself: a vertical
// volume slider, and for a stereo line a horizontal balance slider under it. The
// volume slider shows the louder channel, the balance slider the ratio between the
// channels; every slider move writes the control at once.
#pragma once

#include "mixer/controls/AudioSlider.h"
#include "mixer/controls/BoundControlLink.h"
#include "mixer/toolkit/CoolStatic.h"

#include <cstdint>
#include <memory>

class CMixerSliderEx : public CCoolStatic {
    DECLARE_DYNAMIC(CMixerSliderEx)
public:
    static constexpr UINT kVolumeSliderId = 789;
    static constexpr UINT kBalanceSliderId = 790;

    CMixerSliderEx();
    CMixerSliderEx(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId);
    ~CMixerSliderEx() override;
    CMixerSliderEx(const CMixerSliderEx&) = delete;
    CMixerSliderEx& operator=(const CMixerSliderEx&) = delete;

    // The strip's own window clips its sliders.
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff);

    // Leaves the control bound before, then Init for the line and its volume control.
    bool Bind(krv5model::CMixerModel* model, uint32_t lineId, uint32_t controlId)
    {
        return m_link.Bind(model, lineId, controlId);
    }
    krv5controls::CMixerControlLink& Link() { return m_link; }

    // Registers with the control and lays out, ranges and positions the sliders.
    bool Init();
    // fromMixer: move the sliders to the device's values (writing happens on scrolls).
    bool Update(bool fromMixer);
    void OnControlChange(uint32_t controlId, uint32_t refreshInfo);

    CAudioSlider* VolumeSlider() const { return m_volume.get(); }
    CAudioSlider* BalanceSlider() const { return m_balance.get(); }
    const krv5model::MIXERLINEA& LineInfo() const { return m_lineInfo; }

protected:
    // Background requests of the sliders go on to the strip's parent.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* bar);
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* bar);

    DECLARE_MESSAGE_MAP()

private:
    bool IsStereo() const { return m_lineInfo.cChannels == 2; }
    uint32_t Span() const;
    int Steps() const;
    static bool HasWindow(const std::unique_ptr<CAudioSlider>& slider);

    bool LookUpLine();
    void LayOutStereo(const RECT& client, int tickFrequency);
    void LayOutMono(const RECT& client, int tickFrequency);
    void CreateSlider(CAudioSlider& slider, DWORD style, const RECT& rect, UINT id);
    void TakeResetPositions();
    void FollowDisabledBit();
    bool ShowStereo(uint32_t span);
    bool ShowMono(uint32_t span);
    void WriteVolume();
    void WriteBalance();

    krv5controls::CBoundControlLink<CMixerSliderEx> m_link;
    krv5model::MIXERLINEA m_lineInfo{};
    std::unique_ptr<CAudioSlider> m_volume;
    std::unique_ptr<CAudioSlider> m_balance;
};
