/*
 * Implements the Misc page: language choice, colour scheme, autostart with a tray icon, settings
 * files, and a rich-edit information text. The text is composed from parts gathered here, then
 * coloured, with its heading lines made bold and centred. It is rebuilt on init, on each language
 * change and after a new colour set. Most actions use the host from MixerPageHost and the sheet
 * from Sheet(), and fall back when either is absent.
 */
#include "mixer/pages/KRV5PageMisc.h"

#include "mixer/app/ControlPanelSettings.h"
#include "mixer/app/LanguageTable.h"
#include "mixer/model/MixerModel.h"
#include "mixer/pages/MixerPageHost.h"
#include "mixer/pages/PageContext.h"
#include "mixer/pages/SettingsFiles.h"
#include "mixer/resources/Resource.h"
#include "mixer/toolkit/CoolColorDialog.h"
#include "mixer/toolkit/CoolColorSetStore.h"
#include "mixer/toolkit/CoolPropertySheet.h"

#include "platform/mfc/FileDialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

IMPLEMENT_DYNAMIC(CKRV5PageMisc, CCoolPropertyPage)

BEGIN_MESSAGE_MAP(CKRV5PageMisc, CCoolPropertyPage)
    ON_CONTROL(CBN_SELCHANGE, IDC_LANGUAGE_LIST, OnLanguageChosen)
    ON_BN_CLICKED(IDC_COLOR_SETTINGS, OnColorSettings)
    ON_BN_CLICKED(IDC_TASKBAR, OnTaskbar)
    ON_BN_CLICKED(IDC_LOAD_SETTINGS, OnLoadSettings)
    ON_BN_CLICKED(IDC_SAVE_SETTINGS, OnSaveSettings)
END_MESSAGE_MAP()

namespace {

constexpr char kDriverFile[] = "KRV5.SYS";
constexpr char kSound3dDriverFile[] = "krv5sens.sys";
constexpr char kLibraryFile[] = "KRV5API.DLL";
// The two subsystem ids that BoardTextId compares against the host's id to pick a board name.
constexpr uint16_t kSubsystem51 = 0x1147;
constexpr uint16_t kSubsystem71 = 0x1145;
// The longest language name the list takes.
constexpr int kLanguageNameSize = 128;

LPCSTR ApplicationName()
{
    const IMixerPageHost* const host = MixerPageHost();
    return host != nullptr ? host->ApplicationName() : "KRV5Mixer";
}

UINT BoardTextId()
{
    const IMixerPageHost* const host = MixerPageHost();
    // Without a host the subsystem counts as 0, which matches neither board and gives the
    // unknown-board text.
    const uint16_t subsystem = host != nullptr ? host->SubsystemId() : 0;
    return subsystem == kSubsystem51 ? IDS_BOARD_5_1 : subsystem == kSubsystem71 ? IDS_BOARD_7_1 : IDS_UNKNOWN_BOARD;
}

// The running program's folder, without a trailing backslash.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that fills the buffer has been cut short, so it is dropped like a failed call, and
    // the folder becomes ".". For example, "C:\Mixer\prog.exe" gives "C:\Mixer".
    const std::string file(path, length < sizeof path ? length : 0);
    const size_t slash = file.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

std::string DriverPath(const char* fileName)
{
    char windows[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryA(windows, sizeof windows);
    // A length not below the buffer size means the directory did not fit, so the prefix is left
    // empty. For example, C:\Windows gives C:\Windows\system32\drivers\KRV5.SYS.
    return std::string(windows, length < sizeof windows ? length : 0) + "\\system32\\drivers\\" + fileName;
}

std::string DriverLine(const char* fileName)
{
    char version[32] = {};
    // A FALSE result from the version lookup gives the not-found form of the line.
    const bool found = CSystemInfo::GetVersionText(version, sizeof version, DriverPath(fileName).c_str()) != FALSE;
    return krv5pages::DriverText(version, found, fileName);
}

// Where the n-th line (from 0) of a text starts: the rich edit keeps one character
// per line break, as the text has.
long LineStart(const std::string& text, int line)
{
    size_t at = 0;
    for (int i = 0; i < line && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        at = at == std::string::npos ? at : at + 1;
    }
    return static_cast<long>(at == std::string::npos ? text.size() : at);
}

} // namespace

CKRV5PageMisc::CKRV5PageMisc(krv5model::CMixerModel* model, const CControlPanelSettings& settings)
    : CCoolPropertyPage(IDD_PAGE_MISC), m_model(model), m_settings(settings), m_systemInfo(settings)
{
    // The dialog holds a rich edit: its class must exist before the page's window.
    AfxInitRichEdit2();
}

std::string CKRV5PageMisc::SettingsFileFilter(const char* applicationName)
{
    // For "App" this gives "App Mixer Settings(*.ams)|*.ams||": description and pattern are
    // separated by a bar, and the double bar ends the filter list for CFileDialog.
    return std::string(applicationName) + " Mixer Settings(*.ams)|*.ams||";
}

BOOL CKRV5PageMisc::OnInitDialog()
{
    AttachControls();
    // The toolkit page passes the sheet's scheme to the controls bound above.
    const BOOL result = CCoolPropertyPage::OnInitDialog();
    // The list, the box and the text are filled only after the base init, on controls that are
    // already bound.
    FillLanguageList();
    // The box starts from whether an autostart entry exists under the application's name.
    m_taskbar.SetCheck(m_settings.HasAutostart(ApplicationName()) ? BST_CHECKED : BST_UNCHECKED);
    BuildInformationText();
    return result;
}

void CKRV5PageMisc::AttachControls()
{
    m_aboutGroup.SubclassDlgItem(IDC_ABOUT_GROUP, this);
    m_about.SubclassDlgItem(IDC_ABOUT_TEXT, this);
    m_colours.SubclassDlgItem(IDC_COLOR_SETTINGS, this);
    m_languageGroup.SubclassDlgItem(IDC_LANGUAGE_GROUP, this);
    m_languages.SubclassDlgItem(IDC_LANGUAGE_LIST, this);
    m_presetsGroup.SubclassDlgItem(IDC_PRESETS_GROUP, this);
    m_save.SubclassDlgItem(IDC_SAVE_SETTINGS, this);
    m_load.SubclassDlgItem(IDC_LOAD_SETTINGS, this);
    m_taskbar.SubclassDlgItem(IDC_TASKBAR, this);
}

CCoolPropertySheet* CKRV5PageMisc::Sheet() const
{
    // DYNAMIC_DOWNCAST yields null when the parent is not a CCoolPropertySheet, and callers then
    // fall back to this page.
    return m_hWnd != nullptr ? DYNAMIC_DOWNCAST(CCoolPropertySheet, GetParent()) : nullptr;
}

void CKRV5PageMisc::FillLanguageList()
{
    m_languages.ResetContent();
    const IMixerPageHost* const host = MixerPageHost();
    if (host == nullptr) {
        return;
    }
    const CLanguageTable& table = host->Languages();
    for (int index = 0; index < table.GetLanguageCount(); ++index) {
        LCID language = 0;
        char name[kLanguageNameSize] = {};
        // Languages that GetLanguage rejects are left out, so list positions need not match table
        // indexes. The LCID travels in each item's data.
        if (table.GetLanguage(index, &language, name, sizeof name)) {
            const int item = m_languages.AddString(name);
            if (item >= 0) {
                m_languages.SetItemData(item, language);
            }
        }
    }
    int selected = CB_ERR;
    for (int item = 0; item < m_languages.GetCount(); ++item) {
        if (m_languages.GetItemData(item) == table.GetCurrentLanguage()) {
            selected = item;
        }
    }
    // With no match this stays CB_ERR, which clears the selection. If several items share the
    // LCID, the last one is selected.
    m_languages.SetCurSel(selected);
}

krv5pages::InformationParts CKRV5PageMisc::GatherInformation() const
{
    krv5pages::InformationParts parts;
    parts.board = krv5pages::PageText(BoardTextId()).str();
    parts.versionWord = krv5pages::PageText(IDS_VERSION).str();
    char text[MAX_PATH] = {};
    CSystemInfo::GetVersionText(text, sizeof text, nullptr);
    parts.programVersion = text;
    // The library is looked for beside the running program only.
    CSystemInfo::GetVersionText(text, sizeof text, (ProgramFolder() + "\\" + kLibraryFile).c_str());
    parts.libraryVersion = text;
    parts.driver = DriverLine(kDriverFile);
    parts.sound3dDriver = DriverLine(kSound3dDriverFile);
    // The buffer still holds the library version here, so it is emptied before each later call.
    text[0] = '\0';
    if (CSystemInfo::GetWindowsVersionText(text, sizeof text)) {
        parts.windows = text;
    }
    text[0] = '\0';
    if (m_systemInfo.GetDirectXVersionText(text, sizeof text)) {
        parts.directX = text;
    }
    char record[MAX_PATH] = {};
    // One call fills both buffers: the playback device into text and the record device into
    // record.
    m_systemInfo.GetWaveMapperDevices(text, sizeof text, record, sizeof record);
    parts.playbackDevice = text;
    parts.recordDevice = record;
    return parts;
}

void CKRV5PageMisc::BuildInformationText()
{
    // Also called on language and colour changes; without a window there is nothing to fill.
    if (m_hWnd == nullptr) {
        return;
    }
    // Captions are set first, then the taskbar box gets its own text when IDS_TASKBAR_ICON is not
    // empty.
    krv5pages::LocalizePage(this);
    const CString taskbar = krv5pages::PageText(IDS_TASKBAR_ICON);
    if (!taskbar.IsEmpty()) {
        m_taskbar.SetWindowText(taskbar);
    }
    if (m_about.m_hWnd != nullptr) {
        const std::string text = krv5pages::ComposeInformationText(GatherInformation());
        // The text must be in the control before formatting, because the formatting selects
        // character ranges of it.
        m_about.SetWindowText(text.c_str());
        FormatInformationText(text);
    }
}

void CKRV5PageMisc::FormatInformationText(const std::string& text)
{
    const CCoolPropertySheet* const sheet = Sheet();
    // The sheet's scheme when there is one, else the page's own, so the text matches the colours
    // passed to the other controls.
    const CCoolColorScheme& scheme = sheet != nullptr ? sheet->Scheme() : Scheme();
    // Selects everything so that colour and weight apply to the whole text.
    m_about.SetSel(0, -1);
    m_about.SetBackgroundColor(FALSE, scheme.Color(CCoolColorScheme::kDarkLuminance));
    CHARFORMAT colour = {};
    colour.cbSize = sizeof colour;
    // CFM_BOLD is in the mask with no bold effect, which clears bold left from an earlier build
    // before the headings are made bold again.
    colour.dwMask = CFM_COLOR | CFM_BOLD;
    colour.crTextColor = scheme.Color(CCoolColorScheme::kBrightLuminance);
    m_about.SetDefaultCharFormat(colour);
    // SetDefaultCharFormat covers text added later; SCF_ALL recolours the text already there.
    m_about.SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&colour));
    PARAFORMAT paragraph = {};
    paragraph.cbSize = sizeof paragraph;
    paragraph.dwMask = PFM_STARTINDENT | PFM_TABSTOPS | PFM_ALIGNMENT;
    paragraph.wAlignment = PFA_LEFT;
    // The tab stops line up the columns that the format separates with \t.
    paragraph.cTabCount = static_cast<SHORT>(std::size(kTabStops));
    std::copy(std::begin(kTabStops), std::end(kTabStops), paragraph.rgxTabs);
    // A paragraph format applies to the selected paragraphs, which is still the whole text.
    m_about.SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));

    const std::pair<int, int> headings[] = {{krv5pages::kBoardLine, krv5pages::kBoardLine + 1},
                                            {krv5pages::kSystemHeadingFirstLine, krv5pages::kSystemHeadingEndLine}};
    for (const auto& [first, end] : headings) {
        m_about.SetSel(LineStart(text, first), LineStart(text, end));
        CHARFORMAT bold = {};
        bold.cbSize = sizeof bold;
        bold.dwMask = CFM_BOLD;
        bold.dwEffects = CFE_BOLD;
        m_about.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bold));
        PARAFORMAT centred = {};
        centred.cbSize = sizeof centred;
        centred.dwMask = PFM_ALIGNMENT;
        centred.wAlignment = PFA_CENTER;
        // Centring applies to every paragraph the selection touches.
        m_about.SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&centred));
    }
    // Collapses the selection to the start so that nothing is left selected.
    m_about.SetSel(0, 0);
}

LRESULT CKRV5PageMisc::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LANGUAGE_CHANGED) {
        // The whole text is rebuilt, because the board name and the version word are in the
        // current language; the captions are redone too.
        BuildInformationText();
        return 0;
    }
    return CCoolPropertyPage::WindowProc(message, wParam, lParam);
}

void CKRV5PageMisc::OnLanguageChosen()
{
    IMixerPageHost* const host = MixerPageHost();
    const int item = m_languages.GetCurSel();
    if (host == nullptr || item < 0) {
        return;
    }
    const LCID language = static_cast<LCID>(m_languages.GetItemData(item));
    // Choosing the current language, or a language the host refuses, changes nothing and sends no
    // message.
    if (language == host->Languages().GetCurrentLanguage() || !host->SetLanguage(language)) {
        return;
    }
    TellLanguageChanged(language);
    if (CCoolPropertySheet* const sheet = Sheet(); sheet != nullptr) {
        // Activating page 0 and then this page again puts this page in front through the sheet's
        // activation path. Focus then returns to the list.
        sheet->SetActivePage(0);
        sheet->SetActivePage(this);
    }
    ::SetFocus(m_languages.m_hWnd);
}

void CKRV5PageMisc::TellLanguageChanged(LCID language)
{
    const CCoolPropertySheet* const sheet = Sheet();
    if (sheet == nullptr) {
        // Without a sheet, only this page is told.
        SendMessage(WM_LANGUAGE_CHANGED, language, 0);
        return;
    }
    // The created pages are the sheet's direct children; then the sheet itself.
    for (HWND child = ::GetWindow(sheet->m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessage(child, WM_LANGUAGE_CHANGED, language, 0);
    }
    sheet->SendMessage(WM_LANGUAGE_CHANGED, language, 0);
}

void CKRV5PageMisc::OnColorSettings()
{
    CCoolPropertySheet* const sheet = Sheet();
    // The dialog's sets are found under the settings prefix plus the store's path, in the user
    // root.
    const std::string path = m_settings.Roots().prefix + CCoolColorSetStore::kCoolColorsPath;
    CCoolColorDialog dialog(sheet != nullptr ? static_cast<CWnd*>(sheet) : this, m_settings.Roots().user,
                            path.c_str());
    CoolColorSet set = {};
    // Cancel, or a dialog that yields no set, leaves both the stored colours and the scheme
    // unchanged.
    if (dialog.DoModal() != IDOK || !dialog.GetColorSet(&set)) {
        return;
    }
    // The set is stored first, then applied to the scheme. The text is then rebuilt in the new
    // colours and the whole window repainted, with children and frame.
    StoreColourSet(set);
    ApplyColourSet(set);
    BuildInformationText();
    const HWND repainted = sheet != nullptr ? sheet->m_hWnd : m_hWnd;
    ::RedrawWindow(repainted, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CKRV5PageMisc::StoreColourSet(const CoolColorSet& set) const
{
    ColourSettings colours;
    colours.background = set.colours[CoolColorSet::kBackground];
    colours.text = set.colours[CoolColorSet::kText];
    colours.luminance = set.colours[CoolColorSet::kStaticControls];
    // The stored "low" selection colour is the scheme's colour 11, the peak meter's high.
    colours.selectionLow = set.colours[CoolColorSet::kPeakHigh];
    colours.selectionHigh = set.colours[CoolColorSet::kPeakLow];
    m_settings.WriteColours(colours);
    m_settings.WriteRenderMode(set.renderMode);
}

void CKRV5PageMisc::ApplyColourSet(const CoolColorSet& set)
{
    CCoolPropertySheet* const sheet = Sheet();
    CCoolColorScheme& scheme = sheet != nullptr ? sheet->Scheme() : Scheme();
    for (int slot = 0; slot < CoolColorSet::kSlotCount; ++slot) {
        // kSchemeIndex maps each slot of the set to its index in the scheme.
        scheme.SetColor(CoolColorSet::kSchemeIndex[slot], set.colours[slot]);
    }
    // The scheme's mode gets the stored bit added, while StoreColourSet writes the set's mode as
    // it is.
    scheme.SetRenderMode(set.renderMode | CControlPanelSettings::kRenderModeStoredBit);
    if (sheet != nullptr) {
        // Only the sheet passes the scheme on to its pages; without a sheet only this page's
        // scheme changes.
        sheet->PassSchemeOn();
    }
}

std::string CKRV5PageMisc::InstallFolder() const
{
    // Without the installer's App Paths entry, the folder the program runs from.
    CString folder;
    return m_settings.ReadInstallFolder(&folder) ? folder.str() : ProgramFolder();
}

void CKRV5PageMisc::OnTaskbar()
{
    CCoolPropertySheet* const sheet = Sheet();
    if (m_taskbar.GetCheck() == BST_CHECKED) {
        // The entry gets the install folder, so it follows the installed program when there is
        // one.
        m_settings.WriteAutostart(InstallFolder().c_str(), ApplicationName());
        if (sheet != nullptr) {
            // The tray icon is added only when there is a sheet; the autostart entry is written
            // either way.
            sheet->AddTrayIcon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kTrayIconId)), kTrayMenuId);
        }
    } else {
        if (sheet != nullptr) {
            sheet->RemoveTrayIcon();
        }
        // Unchecking removes the icon first, then the autostart entry.
        m_settings.RemoveAutostart(ApplicationName());
    }
}

void CKRV5PageMisc::OnSaveSettings()
{
    const std::string filter = SettingsFileFilter(ApplicationName());
    CFileDialog dialog(FALSE, kSettingsFileExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.c_str(), Sheet());
    // Without a model the dialog still shows, but nothing is saved.
    if (dialog.DoModal() != IDOK || m_model == nullptr) {
        return;
    }
    krv5pages::SaveSettingsFile(*m_model, dialog.GetPathName().c_str());
}

void CKRV5PageMisc::OnLoadSettings()
{
    const std::string filter = SettingsFileFilter(ApplicationName());
    CFileDialog dialog(TRUE, kSettingsFileExtension, nullptr, 0, filter.c_str(), Sheet());
    if (dialog.DoModal() != IDOK || m_model == nullptr) {
        return;
    }
    // A failed load leaves the pages as they are, with no refresh and no wait cursor.
    if (!krv5pages::LoadSettingsFile(*m_model, dialog.GetPathName().c_str())) {
        return;
    }
    // The wait cursor covers the page refresh, and the previous cursor is put back after it.
    const HCURSOR previous = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    CCoolPropertySheet* const sheet = Sheet();
    if (sheet != nullptr && sheet->GetSafeHwnd() != nullptr) {
        // The pages read their state again, so they show what was loaded.
        sheet->RefreshPages();
    }
    ::SetCursor(previous);
}
