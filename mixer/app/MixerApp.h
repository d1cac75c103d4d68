// CMixerApp: the mixer program's one application object. It starts the program as a
// single instance, finds the first card and its board, opens the card's mixer model,
// shows the main sheet (in the notification area when the program starts with the
// system) and, at exit, keeps the chosen language. The pages reach the card, the card
// model, the texts and the facts fixed at start-up through it.
#pragma once

#include "api/KRV5Api.h"
#include "mixer/app/BoardModel.h"
#include "mixer/app/ControlPanelSettings.h"
#include "mixer/app/LanguageTable.h"
#include "mixer/model/CardSettings.h"
#include "mixer/pages/MixerPageHost.h"
#include "mixer/resources/Resource.h"
#include "platform/mfc/WinApp.h"

#include <memory>
#include <optional>

namespace krv5model {
class CKRV5Mixer;
} // namespace krv5model

class CKRV5Sheet;

class CMixerApp : public CWinApp, public IMixerPageHost {
    DECLARE_DYNAMIC(CMixerApp)
public:
    static constexpr char kApplicationName[] = "KRV5Mixer";
    static constexpr UINT kProgramIconId = IDI_PROGRAM;
    static constexpr UINT kTrayMenuId = IDR_TRAY_MENU;
    static constexpr char kMinimizeFlag[] = "minimize";
    // The sheet window's style: caption, window menu and minimize box.
    static constexpr DWORD kSheetStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

    explicit CMixerApp(SettingsRoots roots = {});
    ~CMixerApp() override;
    CMixerApp(const CMixerApp&) = delete;
    CMixerApp& operator=(const CMixerApp&) = delete;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;

    // What the pages ask.
    const CLanguageTable& Languages() const override { return m_languages; }
    BOOL SetLanguage(LCID language) override { return m_languages.SetLanguage(language); }
    CSndHw* Card() const override { return m_card; }
    uint16_t SubsystemId() const override { return m_subsystemId; }
    uint32_t Sound3dAtStart() const override { return m_sound3dAtStart; }
    LPCSTR ApplicationName() const override { return m_applicationName; }

    CLanguageTable& LanguageTable() { return m_languages; }
    krv5model::CKRV5Mixer* CardModel() const { return m_model.get(); }
    CKRV5Sheet* Sheet() const { return m_sheet.get(); }
    const CControlPanelSettings& Settings() const { return m_settings; }
    CKRv5Api& ControlLibrary() { return m_api; }
    // The card's board once start-up has found it; null before and for an unknown one.
    const BoardModel* Board() const { return m_board ? &*m_board : nullptr; }

protected:
    // The seams a test replaces: the few messages the program shows, the card model
    // (not yet opened; its own messages included) and the main sheet (not yet made).
    virtual void ShowMessage(LPCSTR text, UINT type);
    virtual std::unique_ptr<krv5model::CKRV5Mixer> CreateCardModel(krv5model::ICardSettings* card,
                                                                   krv5model::ISpeakerConfiguration* speakers);
    virtual std::unique_ptr<CKRV5Sheet> CreateSheet();

private:
    // Gives the card model the card's settings once the card is known (the model is
    // made before the control library is asked for the card).
    class FirstCardSettings final : public krv5model::ICardSettings {
    public:
        void SetCard(CSndHw* card);
        bool GetSet(krv5model::CardSetting setting, uint32_t* value, bool set) override;

    private:
        std::unique_ptr<krv5model::SndHwCardSettings> m_settings;
    };

    // Gives the card model the sheet's speaker test once the sheet exists (the model is
    // made first): the settings files' speaker configuration is the sound system's.
    class SheetSpeakers final : public krv5model::ISpeakerConfiguration {
    public:
        explicit SheetSpeakers(const CMixerApp& app) : m_app(app) {}
        uint32_t QuerySpeakerMode() override;
        bool ApplySpeakerMode(uint32_t mode) override;

    private:
        const CMixerApp& m_app;
    };

    bool IsOnlyInstance();
    bool FindCard();
    bool OpenCardModel();
    bool FindBoard();
    void TakeStoredLanguage();
    bool ShowSheet(bool minimize);
    // String 100 with the exclamation icon; start-up then ends.
    BOOL StartFailed();

    CKRv5Api m_api;
    CLanguageTable m_languages;
    std::unique_ptr<krv5model::CKRV5Mixer> m_model;
    CSndHw* m_card = nullptr;
    LPCSTR m_applicationName = kApplicationName;
    std::unique_ptr<CKRV5Sheet> m_sheet;
    uint32_t m_sound3dAtStart = 0;

    CControlPanelSettings m_settings;
    FirstCardSettings m_cardSettings;
    SheetSpeakers m_speakers{*this};
    // Read with the card: the card model's line names already depend on the board.
    uint16_t m_subsystemId = 0;
    std::optional<BoardModel> m_board;
    // Held for the program's life: a second copy finds it and ends.
    HANDLE m_instanceSemaphore = nullptr;
    bool m_firstIdleSeen = false;
};

// The program's application object, or null while none exists.
CMixerApp* MixerApp();
