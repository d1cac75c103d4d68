// CKRV5Sheet: the mixer program's main window, a modeless skinned property sheet with
// a page per tab: playback (the board's 5.1 or 7.1 page), Sources, Record, Digital,
// Speaker and Misc. Its tab titles come from the language table, F5 and on and Alt
// with a tab's letter switch pages, and it can sit in the notification area, where
// closing only hides it and the icon's menu shows it again or ends the program.
#pragma once

#include "mixer/app/BoardModel.h"
#include "mixer/app/MixerPropertySheet.h"
#include "mixer/app/SheetKeys.h"
#include "mixer/pages/SpeakerTest.h"
#include "mixer/resources/Resource.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CControlPanelSettings;
class CCoolPropertyPage;
class IMixerPageHost;

class CKRV5Sheet : public CMixerPropertySheet {
    DECLARE_DYNAMIC(CKRV5Sheet)
public:
    static constexpr char kTestSoundName[] = "KRTest.wav";

    // The tray menu's commands.
    static constexpr UINT kShowCommand = ID_TRAY_SHOW;
    static constexpr UINT kExitCommand = ID_TRAY_EXIT;
    // The title row the sheet does without, beyond the missing button row.
    static constexpr int kHeightReduction = 18;

    // The tabs in their order; a tab whose page does not exist is left out.
    enum Tab { kPlayback, kSources, kRecord, kDigital, kSpeaker, kMisc, kTabCount };

    // The host names the board and gives the texts; the settings hold the colours.
    CKRV5Sheet(const IMixerPageHost& host, const BoardModel& board, const CControlPanelSettings& settings);
    ~CKRV5Sheet() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Every existing page's title from the language table, and the accelerators.
    void WriteTabTitles();
    const TabAccelerators& Accelerators() const { return m_accelerators; }
    // The page of a tab, or null when the sheet has none for it.
    CCoolPropertyPage* PageOfTab(Tab tab) const { return m_pages[tab].get(); }
    // The Speaker page's sound-system side; it also serves the settings files. Its
    // device is opened by the time anyone is handed it.
    CSpeakerTest& SpeakerTest();

protected:
    void CreatePages() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    // The speaker test takes the card's sound device and the test sound, and tells the
    // 3D-audio component to read its channels. Once only: the first need of it opens it.
    virtual void OpenSpeakerTestDevice();
    // The test sound by its plain name (the system looks in the program's folder, then
    // in the current one), else by its path in the program's folder, where it is
    // installed: a program started from the Run key or through App Paths has another
    // current folder.
    void LoadTestSound();

private:
    // Opening the sound device starts the system's audio stack (under Wine a twentieth
    // of a second); a timer's message comes after the first paint, so the sheet shows
    // first and the device opens right after.
    static constexpr UINT_PTR kOpenSpeakerTestTimer = 1;

    static constexpr std::array<UINT, kTabCount> kTabTitleIds = {IDS_TAB_PLAYBACK, IDS_TAB_SOURCES, IDS_TAB_RECORD,
                                                              IDS_TAB_DIGITAL,  IDS_TAB_SPEAKER, IDS_TAB_MISC};

    void TakeStoredColours();
    void ReduceHeight();
    void ActivateFirstPages();
    void WriteDirectSoundDefaultsFor3dSound();
    bool OnCommandFromTray(UINT command);
    // A modeless sheet closed by its close box or Esc is left without a page; it
    // then ends for good.
    void DestroyWhenEnded(UINT message, WPARAM wParam);

    const IMixerPageHost& m_host;
    const BoardModel m_board;
    const CControlPanelSettings& m_settings;
    std::array<std::unique_ptr<CCoolPropertyPage>, kTabCount> m_pages;
    TabAccelerators m_accelerators = {};
    CSpeakerTest m_speakerTest;
    bool m_speakerTestOpened = false;
};
