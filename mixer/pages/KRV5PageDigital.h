// CKRV5PageDigital: the card's master clock and sample rate, the S/PDIF output (on or
// off, its copyright and non-audio flags, its source), the digital input connector and
// its monitor on the front outputs, the "IP Voice" lock at 48000 Hz, and the button
// that starts the ASIO control panel. None of it goes through the mixer device: every
// control calls the card's CSndHw. While the page is the visible tab a timer reads the
// rate state once a second, so that a changed external clock shows up.
#pragma once

#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolStatic.h"

#include <array>
#include <cstdint>
#include <optional>

class CSndHw;

namespace krv5model {
class CMixerModel;
}

class CKRV5PageDigital : public CCoolPropertyPage {
    DECLARE_DYNAMIC(CKRV5PageDigital)
public:
    static constexpr UINT_PTR kRefreshTimerId = 400;
    static constexpr UINT kRefreshPeriodMs = 1000;
    // S/PDIF configuration bits.
    static constexpr uint32_t kSpdifOutOn = 0x10000;
    static constexpr uint32_t kSpdifCopyright = 0x4;
    static constexpr uint32_t kSpdifNonAudio = 0x2;
    // The IP Voice lock's rate; the lowest rate the S/PDIF output carries.
    static constexpr uint32_t kIpVoiceRate = 48000;
    static constexpr uint32_t kLowestSpdifRate = 32000;

    explicit CKRV5PageDigital(krv5model::CMixerModel* model);
    ~CKRV5PageDigital() override = default;
    CKRV5PageDigital(const CKRV5PageDigital&) = delete;
    CKRV5PageDigital& operator=(const CKRV5PageDigital&) = delete;

    krv5model::CMixerModel* Model() const { return m_model; }
    // The running refresh timer's id; 0 when none runs.
    UINT_PTR RefreshTimer() const { return m_timer; }

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    // The sheet asks every page to read its state again.
    void RefreshPage() override { FullRefresh(); }

protected:
    // Each dialog control id to its object.
    virtual void AttachControls();
    // The language changed: the captions again.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDestroy();
    afx_msg void OnRateChosen();
    afx_msg void OnIpVoice();
    afx_msg void OnClockInternal();
    afx_msg void OnClockExternal();
    afx_msg void OnSpdifSourceDigitalIn();
    afx_msg void OnSpdifSourceAnalogIn();
    afx_msg void OnSpdifSourceWave();
    afx_msg void OnSpdifFlags();
    afx_msg void OnDigitalInOptical();
    afx_msg void OnDigitalInCd();
    afx_msg void OnDigitalInMonitor();
    afx_msg void OnAsio();

    DECLARE_MESSAGE_MAP()

private:
    // Everything the page shows, read from the card.
    void FullRefresh();
    // The rate state only: rate, measured external rate, lock and clock source.
    void RateRefresh();
    void ShowSpdifConfig(uint32_t config);
    void ShowSpdifSource(uint32_t source);
    void ShowDigitalInput(uint32_t source);
    void ShowClockSource(std::optional<uint32_t> source);
    void ShowRateList(uint32_t config);
    void SelectRate(uint32_t rate);
    void ShowExternalRate(uint32_t rate);
    void SetClockSource(uint32_t source);

    void StartTimer();
    void StopTimer();

    // A card setting read (direction 0) or set (direction 1) through one of CSndHw's
    // members; none, or false, when there is no card or it refuses.
    template <class Flag>
    using Setting = unsigned long (CSndHw::*)(unsigned long*, Flag);
    template <class Flag>
    std::optional<uint32_t> Read(Setting<Flag> setting) const;
    template <class Flag>
    bool Write(Setting<Flag> setting, uint32_t value) const;
    std::optional<uint32_t> ReadExternalRate() const;

    krv5model::CMixerModel* m_model;
    HWND m_sheet = nullptr;
    CSndHw* m_card = nullptr;
    UINT_PTR m_timer = 0;
    // The configuration word the rate list was built for; none before the first list.
    std::optional<uint32_t> m_listConfig;

    std::array<CCoolStatic, 7> m_groups;
    CCoolStatic m_externalRate;
    CCoolComboBox m_rates;
    CCoolButton m_clockInternal;
    CCoolButton m_clockExternal;
    CCoolButton m_ipVoice;
    CCoolButton m_asio;
    CCoolButton m_spdifDigitalIn;
    CCoolButton m_spdifAnalogIn;
    CCoolButton m_spdifWave;
    CCoolButton m_spdifEnable;
    CCoolButton m_spdifCopyright;
    CCoolButton m_spdifNonAudio;
    CCoolButton m_digitalInOptical;
    CCoolButton m_digitalInCd;
    CCoolButton m_digitalInMonitor;
};
