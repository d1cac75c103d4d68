/*
 * Builds and runs the mixer's skinned property sheet. CreatePages makes one page per tab, choosing
 * the 5.1 or 7.1 playback page by board. OnInitDialog then applies the stored colours, tab titles,
 * reduced height and first pages, and writes the DirectSound defaults. WindowProc handles language
 * changes, the speaker-test query, the open timer, tray commands and closing. The speaker-test
 * device opens through SpeakerTest at most once per window, normally from a zero-delay timer. The
 * sheet is the program's main window, so its destruction posts quit.
 */
#include "mixer/app/KRV5Sheet.h"

#include "api/KRV5Api.h"
#include "mixer/app/ControlPanelSettings.h"
#include "mixer/app/DirectSoundDefaults.h"
#include "mixer/app/LanguageTable.h"
#include "mixer/app/StartupTrace.h"
#include "mixer/model/MixerModel.h"
#include "mixer/pages/KRV5PageDigital.h"
#include "mixer/pages/KRV5PageMisc.h"
#include "mixer/pages/KRV5PagePlayback.h"
#include "mixer/pages/KRV5PagePlayback7_1.h"
#include "mixer/pages/KRV5PageRecord.h"
#include "mixer/pages/KRV5PageSettings.h"
#include "mixer/pages/KRV5PageSources.h"
#include "mixer/pages/MixerPageHost.h"
#include "mixer/toolkit/CoolPropertyPage.h"
#include "platform/mfc/WinApp.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CKRV5Sheet, CMixerPropertySheet)

namespace {

// The DirectSound defaults that let the 3D-audio component take the card's sound.
constexpr DWORD kDirectSoundAcceleration = 0;
// These values are written only when the card reports 3D sound enabled.
constexpr DWORD kDirectSoundPresence = 1;

// The 3D-audio component's property: its channel layout is to be read again.
constexpr GUID kSensauraPropertySet = {0x24A4A6C0, 0x900D, 0x11D1, {0xB9, 0xD1, 0xD9, 0xD0, 0x9B, 0xDE, 0x7E, 0x20}};
constexpr ULONG kSensauraChannelsProperty = 16;

// The folder of the running program, with its trailing backslash; empty when unknown.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut short, so no folder is returned
    // rather than a wrong one.
    if (length == 0 || length >= sizeof path) {
        return {};
    }
    const std::string program(path, length);
    const size_t slash = program.find_last_of("\\/");
    // Example: C:\Mixer\KRV5Mixer.exe gives C:\Mixer\; a path with no slash gives an empty string.
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

bool IsKeyHeld(int key)
{
    // The high bit of GetKeyState is set while the key is down.
    return (::GetKeyState(key) & 0x8000) != 0;
}

} // namespace

CKRV5Sheet::CKRV5Sheet(const IMixerPageHost& host, const BoardModel& board, const CControlPanelSettings& settings)
    : m_host(host), m_board(board), m_settings(settings)
{
}

CKRV5Sheet::~CKRV5Sheet()
{
    // The pages' windows go with the sheet's, before the page objects.
    if (GetSafeHwnd() != nullptr) {
        DestroyWindow();
    }
}

void CKRV5Sheet::CreatePages()
{
    // Clearing first destroys any pages from an earlier call, so only the current board's set
    // remains.
    m_pages = {};
    if (m_board.board == krv5pages::Board::FivePointOne) {
        m_pages[kPlayback] = std::make_unique<CKRV5PagePlayback>(Model());
    } else {
        m_pages[kPlayback] = std::make_unique<CKRV5PagePlayback7_1>(Model());
    }
    m_pages[kSources] = std::make_unique<CKRV5PageSources>(Model());
    m_pages[kRecord] = std::make_unique<CKRV5PageRecord>(Model());
    m_pages[kDigital] = std::make_unique<CKRV5PageDigital>(Model());
    m_pages[kSpeaker] = std::make_unique<CKRV5PageSettings>(Model());
    m_pages[kMisc] = std::make_unique<CKRV5PageMisc>(Model(), m_settings);
    // Pages are added in slot order, skipping empty slots, so a tab's index equals its slot only
    // while no earlier slot is empty.
    for (const auto& page : m_pages) {
        if (page != nullptr) {
            AddPage(page.get());
        }
    }
}

BOOL CKRV5Sheet::OnInitDialog()
{
    krv5app::TraceStartup("sheet: dialog initialisation");
    // A zero-delay timer puts off opening the speaker-test device until the message loop runs,
    // after the sheet has been shown.
    if (::SetTimer(m_hWnd, kOpenSpeakerTestTimer, 0, nullptr) == 0) {
        SpeakerTest(); // no timer to wait with: opened here, as it would be after the paint
    }
    // The colours go into the scheme before the base OnInitDialog, which skins and places the
    // sheet.
    TakeStoredColours();
    const BOOL result = CMixerPropertySheet::OnInitDialog();
    krv5app::TraceStartup("sheet: skinned and placed");
    WriteTabTitles();
    ReduceHeight();
    krv5app::TraceStartup("sheet: tab titles written");
    ActivateFirstPages();
    krv5app::TraceStartup("sheet: first pages made");
    WriteDirectSoundDefaultsFor3dSound();
    krv5app::TraceStartup("sheet: DirectSound defaults written");
    return result;
}

CSpeakerTest& CKRV5Sheet::SpeakerTest()
{
    // Before the window exists nothing is opened and the flag stays clear, so a later call can
    // still open the device.
    if (m_hWnd != nullptr && !m_speakerTestOpened) {
        m_speakerTestOpened = true; // a machine without the device is not asked again
        OpenSpeakerTestDevice();
    }
    return m_speakerTest;
}

void CKRV5Sheet::OpenSpeakerTestDevice()
{
    if (m_speakerTest.IsDeviceOpen()) {
        return;
    }
    const krv5model::CMixerModel* const model = Model();
    m_speakerTest.OpenDevice(m_hWnd, model != nullptr ? model->Caps().szPname : "");
    LoadTestSound();
    DWORD one = 1;
    // The driver property is set to 1 after the test sound is loaded; its result is not checked.
    m_speakerTest.SetDriverProperty(kSensauraPropertySet, kSensauraChannelsProperty, nullptr, 0, &one, sizeof one);
}

void CKRV5Sheet::LoadTestSound()
{
    // The bare name is tried first and then the program's folder, so a sound file beside the
    // executable is found even when the current folder differs.
    if (SUCCEEDED(m_speakerTest.LoadTestSound(kTestSoundName))) {
        return;
    }
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
        m_speakerTest.LoadTestSound((folder + kTestSoundName).c_str());
    }
}

void CKRV5Sheet::TakeStoredColours()
{
    const ColourSettings colours = m_settings.ReadColours();
    CCoolColorScheme& scheme = Scheme();
    scheme.SetColor(CCoolColorScheme::kFace, colours.background);
    scheme.SetColor(CCoolColorScheme::kText, colours.text);
    scheme.SetColor(CCoolColorScheme::kLuminance, colours.luminance);
    // The stored "low" colour is the scheme's colour 11, as the colour dialog keeps it.
    scheme.SetColor(CCoolColorScheme::kSelectionHigh, colours.selectionLow);
    scheme.SetColor(CCoolColorScheme::kSelectionLow, colours.selectionHigh);
    DWORD renderMode = 0;
    if (m_settings.ReadRenderMode(&renderMode)) {
        scheme.SetRenderMode(renderMode);
    }
}

void CKRV5Sheet::WriteTabTitles()
{
    CTabCtrl* const tabs = GetTabControl();
    std::vector<std::string> titles;
    // Empty slots are skipped, so the index given to SetItem is the number of titles so far, not
    // the slot number.
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (m_pages[tab] == nullptr) {
            continue;
        }
        CString title = m_host.Languages().LoadText(kTabTitleIds[tab]);
        if (tabs != nullptr) {
            TCITEM item = {};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(title));
            tabs->SetItem(static_cast<int>(titles.size()), &item);
        }
        titles.push_back(title.str());
    }
    // The accelerators are rebuilt from the titles on each call, including after a language
    // change, so the keys follow the current language's text.
    m_accelerators = MakeTabAccelerators(titles);
    if (m_hWnd != nullptr) {
        PassSchemeOn();
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

void CKRV5Sheet::ReduceHeight()
{
    RECT place = {};
    ::GetWindowRect(m_hWnd, &place);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, place.right - place.left, place.bottom - place.top - kHeightReduction,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKRV5Sheet::ActivateFirstPages()
{
    // Both first pages get their windows now, so that the second tab opens at once.
    SetActivePage(1);
    // Page 1 is activated first and page 0 second, so page 0 ends up active with both windows
    // already created.
    SetActivePage(0);
}

void CKRV5Sheet::WriteDirectSoundDefaultsFor3dSound()
{
    CSndHw* const card = m_host.Card();
    unsigned long sound3d = 0;
    // A return of 0 from GetSetEnableSensaura is treated as success; the defaults are written only
    // when it also reports a nonzero setting.
    if (card != nullptr && card->GetSetEnableSensaura(&sound3d, 0) == 0 && sound3d != 0) {
        SetDirectSoundDefaults(m_board.pciPattern, kDirectSoundAcceleration, kDirectSoundPresence);
    }
}

BOOL CKRV5Sheet::PreTranslateMessage(MSG* pMsg)
{
    const UINT message = pMsg->message;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_SYSCHAR) {
        // The modifier state is read at translation time and passed to PageForKey together with
        // the message and key.
        const bool modifier = IsKeyHeld(VK_MENU) || IsKeyHeld(VK_CONTROL) || IsKeyHeld(VK_SHIFT);
        if (const std::optional<int> page =
                PageForKey({message, pMsg->wParam, modifier}, m_accelerators, GetPageCount())) {
            SetActivePage(*page);
            // A key that matches a page switches to it and is consumed, so it never reaches the
            // focused control.
            return TRUE;
        }
    }
    return CMixerPropertySheet::PreTranslateMessage(pMsg);
}

LRESULT CKRV5Sheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LANGUAGE_CHANGED) {
        WriteTabTitles();
        return 0;
    }
    if (message == WM_QUERY_SPEAKER_TEST) {
        // The reply is a pointer to the sheet's own CSpeakerTest, valid while the sheet lives;
        // asking opens the device if it is not open yet.
        return reinterpret_cast<LRESULT>(&SpeakerTest());
    }
    if (message == WM_TIMER && wParam == kOpenSpeakerTestTimer) {
        ::KillTimer(m_hWnd, kOpenSpeakerTestTimer);
        SpeakerTest();
        krv5app::TraceStartup("sheet: speaker test device opened");
        return 0;
    }
    // While the program is in the tray, closing only hides the window, and returning 1 keeps the
    // base class from closing it.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE && IsInTray()) {
        ShowWindow(SW_HIDE); // the icon brings it back
        return 1;
    }
    // lParam 0 means the command did not come from a control.
    if (message == WM_COMMAND && lParam == 0 && OnCommandFromTray(LOWORD(wParam))) {
        return 0;
    }
    const LRESULT result = CMixerPropertySheet::WindowProc(message, wParam, lParam);
    // Runs after the base class has handled the message, so a sheet whose pages have ended through
    // OK, Cancel or close is destroyed here.
    DestroyWhenEnded(message, wParam);
    return result;
}

bool CKRV5Sheet::OnCommandFromTray(UINT command)
{
    if (command == kShowCommand) {
        ShowWindow(SW_RESTORE);
        return true;
    }
    if (command == kExitCommand) {
        DestroyWindow();
        return true;
    }
    return false;
}

void CKRV5Sheet::DestroyWhenEnded(UINT message, WPARAM wParam)
{
    const bool ending = message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) ||
                        (message == WM_COMMAND && (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK));
    // No current page window means the sheet has ended; a sheet still showing a page is kept.
    if (ending && m_hWnd != nullptr && PropSheet_GetCurrentPageHwnd(m_hWnd) == nullptr) {
        DestroyWindow();
    }
}

void CKRV5Sheet::PostNcDestroy()
{
    // The program lives as long as its main window.
    CWinApp* const app = AfxGetApp();
    // Only the application's main window clears m_pMainWnd and posts quit; any other sheet just
    // goes away.
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    CMixerPropertySheet::PostNcDestroy();
}
