// CKRV5PageMisc: the last tab. It shows the board, the versions of the program, its
// library and drivers and a few facts of the system in a rich-edit box, and offers the
// program's housekeeping: the colour-set dialog, the language, saving and loading
// settings files, and the task-bar icon that also starts the program with the system.
#pragma once

#include "mixer/pages/InformationText.h"
#include "mixer/pages/SystemInfo.h"
#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "mixer/toolkit/CoolStatic.h"

#include "platform/mfc/RichEditCtrl.h"

#include <string>

namespace krv5model {
class CMixerModel;
}

class CControlPanelSettings;
class CCoolPropertySheet;
struct CoolColorSet;

class CKRV5PageMisc : public CCoolPropertyPage {
    DECLARE_DYNAMIC(CKRV5PageMisc)
public:
    // The settings are where the colours and the Run value are kept and the system's
    // values read; the colour dialog's sets are kept beside them.
    CKRV5PageMisc(krv5model::CMixerModel* model, const CControlPanelSettings& settings);
    ~CKRV5PageMisc() override = default;
    CKRV5PageMisc(const CKRV5PageMisc&) = delete;
    CKRV5PageMisc& operator=(const CKRV5PageMisc&) = delete;

    static constexpr UINT kTrayIconId = 128;
    static constexpr UINT kTrayMenuId = 162;
    static constexpr char kSettingsFileExtension[] = "ams";
    // Tab stops of the information text, in twips.
    static constexpr LONG kTabStops[] = {2100, 4500};

    BOOL OnInitDialog() override;

    // The parts the information text is made of now.
    krv5pages::InformationParts GatherInformation() const;
    // Builds the information text again: captions in the current language, text and
    // its colours from the sheet's scheme.
    void BuildInformationText();

    // The file dialogs' filter: "<application> Mixer Settings(*.ams)|*.ams||".
    static std::string SettingsFileFilter(const char* applicationName);

protected:
    // Each dialog control id to its object.
    virtual void AttachControls();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnLanguageChosen();
    afx_msg void OnColorSettings();
    afx_msg void OnTaskbar();
    afx_msg void OnSaveSettings();
    afx_msg void OnLoadSettings();

    DECLARE_MESSAGE_MAP()

private:
    CCoolPropertySheet* Sheet() const;
    void FillLanguageList();
    void FormatInformationText(const std::string& text);
    void ApplyColourSet(const CoolColorSet& set);
    void StoreColourSet(const CoolColorSet& set) const;
    void TellLanguageChanged(LCID language);
    std::string InstallFolder() const;

    krv5model::CMixerModel* m_model;
    const CControlPanelSettings& m_settings;
    CSystemInfo m_systemInfo;

    CCoolStatic m_aboutGroup;
    CRichEditCtrl m_about;
    CCoolButton m_colours;
    CCoolStatic m_languageGroup;
    CCoolComboBox m_languages;
    CCoolStatic m_presetsGroup;
    CCoolButton m_save;
    CCoolButton m_load;
    CCoolButton m_taskbar;
};
