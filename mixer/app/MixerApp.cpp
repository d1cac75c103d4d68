/*
 * Starts the mixer program as a single instance. It loads the common controls, rich-edit and
 * graphics libraries, makes the card model, finds the first card through the control library,
 * opens the model, finds the board from the card's subsystem id, reads the stored language and
 * shows the main sheet; a failure after the instance check shows a message and ends start-up. The
 * model is made before the card and the sheet exist, so two small adapters hand it the card's
 * settings and the sheet's speaker test later. At exit the sheet goes before the model.
 */
#include "mixer/app/MixerApp.h"

#include "mixer/app/KRV5Sheet.h"
#include "mixer/app/MixerCommandLineInfo.h"
#include "mixer/app/StartupTrace.h"
#include "mixer/model/KRV5Mixer.h"
#include "mixer/model/win32/MessageBoxMessages.h"
#include "mixer/model/win32/WindowsCardModel.h"
#include "mixer/pages/CardModelOpening.h"
#include "mixer/resources/Resource.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CMixerApp, CWinApp)

namespace {

// Set by the constructor; the destructor clears it only while it still points to that object.
CMixerApp* g_mixerApp = nullptr;

} // namespace

CMixerApp* MixerApp()
{
    return g_mixerApp;
}

void CMixerApp::FirstCardSettings::SetCard(CSndHw* card)
{
    // Rebuilt on each call; a null card clears it, and GetSet then answers false.
    m_settings = card != nullptr ? std::make_unique<krv5model::SndHwCardSettings>(*card) : nullptr;
}

bool CMixerApp::FirstCardSettings::GetSet(krv5model::CardSetting setting, uint32_t* value, bool set)
{
    return m_settings != nullptr && m_settings->GetSet(setting, value, set);
}

uint32_t CMixerApp::SheetSpeakers::QuerySpeakerMode()
{
    // Until the sheet exists the mode reads as 0 and applying one fails.
    return m_app.m_sheet != nullptr ? m_app.m_sheet->SpeakerTest().QuerySpeakerMode() : 0;
}

bool CMixerApp::SheetSpeakers::ApplySpeakerMode(uint32_t mode)
{
    return m_app.m_sheet != nullptr && SUCCEEDED(m_app.m_sheet->SpeakerTest().ApplySpeakerMode(mode));
}

CMixerApp::CMixerApp(SettingsRoots roots) : CWinApp(kApplicationName), m_settings(std::move(roots))
{
    g_mixerApp = this;
    SetMixerPageHost(this);
}

CMixerApp::~CMixerApp()
{
    // The sheet was constructed with the model's pointer, so it is destroyed first.
    m_sheet.reset();
    m_model.reset();
    if (m_instanceSemaphore != nullptr) {
        ::CloseHandle(m_instanceSemaphore);
    }
    if (MixerPageHost() == this) {
        SetMixerPageHost(nullptr);
    }
    if (g_mixerApp == this) {
        g_mixerApp = nullptr;
    }
}

BOOL CMixerApp::InitInstance()
{
    krv5app::TraceStartup("start-up begins");
    // The Misc page's About text is a rich-edit control: its class must exist before
    // the sheet makes the page.
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::LoadLibraryA("riched20.dll");
    // The toolkit's drawing context loads the graphics library while one exists and
    // frees it with the last one, so every paint would load it again: held here for
    // the program's life, its loads and frees only count.
    ::LoadLibraryA("msimg32.dll");
    krv5app::TraceStartup("common controls and rich edit loaded");

    // A second copy returns FALSE before making a model, so it later writes no language.
    if (!IsOnlyInstance()) {
        return FALSE; // the running copy stays as it is
    }
    // Made before the card is known; the adapters it is given fill in once FindCard and ShowSheet
    // have run.
    m_model = CreateCardModel(&m_cardSettings, &m_speakers);
    if (!FindCard()) {
        return StartFailed();
    }
    krv5app::TraceStartup("card found");
    if (!OpenCardModel() || !FindBoard()) {
        return StartFailed();
    }
    krv5app::TraceStartup("card model opened");
    m_settings.CreateKeys();
    TakeStoredLanguage();

    CMixerCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    return ShowSheet(commandLine.HasFlag(kMinimizeFlag)) ? TRUE : FALSE;
}

bool CMixerApp::IsOnlyInstance()
{
    ::SetLastError(ERROR_SUCCESS);
    // The last error is cleared first so ERROR_ALREADY_EXISTS can only come from this call; the
    // semaphore's name alone matters.
    m_instanceSemaphore = ::CreateSemaphoreA(nullptr, 0, 1, m_applicationName);
    return m_instanceSemaphore != nullptr && ::GetLastError() != ERROR_ALREADY_EXISTS;
}

bool CMixerApp::FindCard()
{
    // Only the first card the control library reports is used; no card, or a driver start that
    // returns 0, fails start-up.
    if (m_model == nullptr || m_api.InitializeDriver() == 0 || m_api.m_pSndHw[0] == nullptr) {
        return false;
    }
    m_card = m_api.m_pSndHw[0];
    m_cardSettings.SetCard(m_card);
    unsigned long sound3d = 0;
    // Read once here and kept as the start value the pages ask for.
    m_card->GetSetEnableSensaura(&sound3d, 0);
    m_sound3dAtStart = static_cast<uint32_t>(sound3d);
    m_subsystemId = m_card->GetSSID();
    return true;
}

bool CMixerApp::OpenCardModel()
{
    return krv5pages::OpenCardModel(*m_model, *this);
}

bool CMixerApp::FindBoard()
{
    // An unknown subsystem id leaves the board empty, and start-up fails.
    m_board = FindBoardModel(m_subsystemId);
    return m_board.has_value();
}

void CMixerApp::TakeStoredLanguage()
{
    DWORD language = 0;
    if (m_settings.ReadLanguage(&language)) {
        m_languages.SetLanguage(language);
    }
}

bool CMixerApp::ShowSheet(bool minimize)
{
    m_sheet = CreateSheet();
    // Zeroed first, so a missing title string leaves an empty caption.
    char title[128] = {};
    ::LoadStringA(m_hInstance, static_cast<UINT>(m_board->titleTextId), title, sizeof title);
    m_sheet->Construct(title, nullptr, 0, m_model.get());
    if (!m_sheet->Create(nullptr, kSheetStyle, 0)) {
        return false;
    }
    krv5app::TraceStartup("sheet made");
    m_pMainWnd = m_sheet.get();
    // The tray icon is added only when the program is set to start with the system.
    if (m_settings.HasAutostart(m_applicationName)) {
        m_sheet->AddTrayIcon(::LoadIconA(m_hInstance, MAKEINTRESOURCEA(kProgramIconId)), kTrayMenuId);
    }
    if (!minimize) {
        m_sheet->ShowWindow(SW_SHOW);
    } else {
        // Minimized start: hidden when the tray icon exists, since its menu can show the sheet
        // again; otherwise minimized normally.
        m_sheet->ShowWindow(m_sheet->IsInTray() ? SW_HIDE : SW_SHOWMINIMIZED);
    }
    krv5app::TraceStartup("sheet shown");
    return true;
}

BOOL CMixerApp::OnIdle(LONG lCount)
{
    if (!m_firstIdleSeen) {
        m_firstIdleSeen = true;
        krv5app::TraceStartup("first idle: the sheet painted");
    }
    return CWinApp::OnIdle(lCount);
}

BOOL CMixerApp::StartFailed()
{
    ShowMessage(m_languages.LoadText(IDS_START_FAILED), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

int CMixerApp::ExitInstance()
{
    // The sheet is no longer the program's window: its end asks for no second quit.
    m_pMainWnd = nullptr;
    if (m_sheet != nullptr && m_sheet->GetSafeHwnd() != nullptr) {
        m_sheet->DestroyWindow();
    }
    m_sheet.reset();
    // The language is kept only when start-up got as far as making the model.
    if (m_model != nullptr) {
        m_settings.WriteLanguage(m_languages.GetCurrentLanguage());
        m_model.reset();
    }
    return CWinApp::ExitInstance();
}

void CMixerApp::ShowMessage(LPCSTR text, UINT type)
{
    ::MessageBoxA(nullptr, text, m_applicationName, type);
}

std::unique_ptr<krv5model::CKRV5Mixer> CMixerApp::CreateCardModel(krv5model::ICardSettings* card,
                                                                  krv5model::ISpeakerConfiguration* speakers)
{
    return krv5model::CreateWindowsCardModel(std::make_unique<krv5model::MessageBoxMessages>(m_applicationName),
                                             card, speakers);
}

std::unique_ptr<CKRV5Sheet> CMixerApp::CreateSheet()
{
    return std::make_unique<CKRV5Sheet>(*this, *m_board, m_settings);
}
