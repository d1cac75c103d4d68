// CKRV5PageSettings: the Speaker page. It sets the sound system's speaker configuration
// (the choices the board and the sound system allow), plays the test sound on each
// speaker of that configuration, switches the card's front jack between line and
// headphone output, and switches the card's 3D sound, offering a restart for it to take
// effect. The sound-system side is the sheet's CSpeakerTest, asked for at initialisation.
#pragma once

#include "mixer/app/ControlPanelSettings.h"
#include "mixer/pages/SystemRestart.h"
#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolStatic.h"

#include <array>
#include <cstdint>

class CSndHw;
class CSpeakerTest;

namespace krv5model {
class CMixerModel;
}

class CKRV5PageSettings : public CCoolPropertyPage {
    DECLARE_DYNAMIC(CKRV5PageSettings)
public:
    struct TestButton {
        UINT id;
        DWORD speaker;
        UINT upBitmap;
        UINT downBitmap;
    };
    static const std::array<TestButton, 8> kTestButtons;
    static constexpr char kRestartFailedFormat[] = "Error restarting. %i failed.\nUse Ctrl+Alt+del to restart.";

    // The card is the page host's. roots: where the 3D-audio component's speaker value
    // is written (a test's own key).
    explicit CKRV5PageSettings(krv5model::CMixerModel* model, SettingsRoots roots = {});
    ~CKRV5PageSettings() override = default;
    CKRV5PageSettings(const CKRV5PageSettings&) = delete;
    CKRV5PageSettings& operator=(const CKRV5PageSettings&) = delete;

    BOOL OnInitDialog() override;
    void RefreshPage() override;

    CSpeakerTest* SpeakerTest() const { return m_speakerTest; }
    // The restart's steps (not owned); the system's unless set.
    void SetRestart(ISystemRestart* restart) { m_restart = restart != nullptr ? restart : &m_systemRestart; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The page's two message boxes (the restart question and its failure); the answer.
    virtual int ShowMessage(LPCSTR text, UINT type);

    afx_msg void OnConfigurationChosen();
    afx_msg void OnLineOutput();
    afx_msg void OnHeadphoneOutput();
    afx_msg void On3dSound();
    afx_msg void OnRestart();

    DECLARE_MESSAGE_MAP()

private:
    void AttachControls();
    void PrepareTestButtons();
    void FillConfigurationList();
    void AddConfiguration(UINT textId, DWORD mode, bool selected);
    void SetChannelConfigFor3dSound(DWORD mode);
    void ShowTestButtons(DWORD mode);
    void ShowFrontJack();
    void Show3dSound();
    void SetFrontJack(unsigned long jack);
    void OnTestButton(const TestButton& button);

    CSndHw* m_card;
    CSpeakerTest* m_speakerTest = nullptr;
    uint32_t m_sound3d = 0;

    CControlPanelSettings m_settings;
    CSystemRestart m_systemRestart;
    ISystemRestart* m_restart = &m_systemRestart;

    CCoolComboBox m_configurations;
    std::array<CCoolButton, 8> m_tests;
    CCoolButton m_lineOutput;
    CCoolButton m_headphoneOutput;
    CCoolButton m_3dSound;
    CCoolButton m_restartButton;
    CCoolStatic m_speakerGroup;
    CCoolStatic m_frontJackGroup;
    CCoolStatic m_3dSoundGroup;
};
