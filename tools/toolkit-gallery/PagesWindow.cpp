/*
 * Builds a modeless skinned property sheet holding the card-bound mixer pages and either runs it
 * until it is closed or writes one picture per page. RunPages opens the card, checks its board and
 * the optional language, then builds a PagesSheet, whose members are the page objects and a
 * SpeakerTestSheet. Create adds the pages in the same order as the names WritePages uses, so page
 * index and file name agree. The Speaker page is put into its all-speaker state only for its
 * picture.
 */
#include "tools/toolkit-gallery/PagesWindow.h"

#include "tools/screenshot/Screenshot.h"
#include "tools/toolkit-gallery/Gallery.h"

#include "mixer/pages/KRV5PageDigital.h"
#include "mixer/app/ControlPanelSettings.h"
#include "mixer/pages/KRV5PageMisc.h"
#include "mixer/pages/KRV5PagePlayback.h"
#include "mixer/pages/KRV5PagePlayback7_1.h"
#include "mixer/pages/KRV5PageRecord.h"
#include "mixer/pages/KRV5PageSettings.h"
#include "mixer/pages/KRV5PageSources.h"
#include "mixer/pages/MixerPageHost.h"
#include "mixer/pages/SpeakerTest.h"
#include "mixer/pages/tests/win32/CardPages.h"
#include "mixer/resources/Resource.h"
#include "mixer/toolkit/CoolPropertySheet.h"

#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <memory>

namespace gallery {
namespace {

// Dispatches every queued message on this thread without waiting, and returns as soon as the queue
// is empty.
void PumpPending()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// FILE.png -> FILE-playback.png
std::string PagePath(const std::string& path, const char* page)
{
    // Inserts the page name before the last dot: "shots/out.png" with "record" gives
    // "shots/out-record.png".
    const size_t dot = path.find_last_of('.');
    return path.substr(0, dot) + "-" + page + path.substr(dot);
}

// The sheet opens a speaker test on the card's sound device, as the program's does,
// and gives it to the Speaker page.
class SpeakerTestSheet : public CCoolPropertySheet {
public:
    SpeakerTestSheet() : CCoolPropertySheet(TEXT("Mixer pages")) {}
    BOOL OnInitDialog() override
    {
        // The device is opened and the test sound loaded before the base class's initialisation
        // runs.
        m_test.OpenDevice(m_hWnd, "Vantrel Wave");
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, sizeof path);
        std::string sound(path);
        // The sound is looked for in the executable's directory: the prefix keeps everything up to
        // and including the last slash or backslash, and with neither (npos + 1 wraps to 0) only
        // the bare file name is used.
        m_test.LoadTestSound((sound.substr(0, sound.find_last_of("\\/") + 1) + "KRTest.wav").c_str());
        return CCoolPropertySheet::OnInitDialog();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Any window that sends WM_QUERY_SPEAKER_TEST to the sheet gets the address of m_test,
        // which lives as long as this sheet object.
        if (message == WM_QUERY_SPEAKER_TEST) {
            return reinterpret_cast<LRESULT>(&m_test);
        }
        return CCoolPropertySheet::WindowProc(message, wParam, lParam);
    }

private:
    CSpeakerTest m_test;
};

class PagesSheet {
public:
    // Members are built in declaration order, not initialiser order: m_settings is constructed
    // before m_misc, which is handed it.
    PagesSheet(pagetest::CardPages& card)
        : m_sources(card.Model()), m_record(card.Model()), m_digital(card.Model()), m_speaker(card.Model()),
          m_misc(card.Model(), m_settings)
    {
        // The playback page type follows the card's board; both kinds are held through the
        // CKRV5StripPage pointer, so Create adds whichever was made.
        if (card.SevenOne()) {
            m_playback = std::make_unique<CKRV5PagePlayback7_1>(card.Model());
        } else {
            m_playback = std::make_unique<CKRV5PagePlayback>(card.Model());
        }
    }
    ~PagesSheet()
    {
        // This body runs before any member is destroyed, so the sheet window goes while its pages
        // still exist, and the pump then handles what the destruction queued.
        if (m_sheet.GetSafeHwnd() != nullptr) {
            m_sheet.DestroyWindow();
        }
        PumpPending();
    }
    PagesSheet(const PagesSheet&) = delete;
    PagesSheet& operator=(const PagesSheet&) = delete;

    bool Create(int scheme)
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        // This order is the page index used by Show and by the names in WritePages: 0 is playback,
        // 5 is misc.
        m_sheet.AddPage(m_playback.get());
        m_sheet.AddPage(&m_sources);
        m_sheet.AddPage(&m_record);
        m_sheet.AddPage(&m_digital);
        m_sheet.AddPage(&m_speaker);
        m_sheet.AddPage(&m_misc);
        if (!m_sheet.Create()) {
            return false;
        }
        // The scheme is sent once the window exists; the sheet is then moved to (40, 40) at its
        // own size and shown.
        ApplySchemeTo(m_sheet.GetSafeHwnd(), scheme);
        SetWindowPos(m_sheet.GetSafeHwnd(), HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        return true;
    }

    HWND Window() const { return m_sheet.GetSafeHwnd(); }
    void Show(int page) { m_sheet.SetActivePage(page); }

    // The Speaker page with every speaker of the board and one test button down.
    void ShowAllSpeakers(bool sevenOne)
    {
        // Null when the Speaker page has no speaker test; the page is then left as it is.
        CSpeakerTest* const test = m_speaker.SpeakerTest();
        if (test == nullptr) {
            return;
        }
        // BM_SETCHECK only changes the front-left button's shown state and sends no click
        // notification.
        test->ApplySpeakerMode(sevenOne ? DSSPEAKER_7POINT1 : DSSPEAKER_5POINT1);
        m_speaker.RefreshPage();
        SendDlgItemMessageA(m_speaker.m_hWnd, IDC_TEST_FRONT_LEFT, BM_SETCHECK, BST_CHECKED, 0);
    }

    // Until OK or Cancel ends the sheet (a modeless sheet then has no current page).
    void Run()
    {
        MSG message;
        // Stops when the sheet has no current page or GetMessage returns 0 (WM_QUIT) or -1; a
        // message the sheet's PreTranslateMessage handles is not dispatched again.
        while (PropSheet_GetCurrentPageHwnd(Window()) != nullptr && GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (!m_sheet.PreTranslateMessage(&message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
    }

private:
    SpeakerTestSheet m_sheet;
    std::unique_ptr<CKRV5StripPage> m_playback;
    CKRV5PageSources m_sources;
    CKRV5PageRecord m_record;
    CKRV5PageDigital m_digital;
    CKRV5PageSettings m_speaker;
    // The Misc page reads the program's settings; it writes them only when used.
    CControlPanelSettings m_settings;
    CKRV5PageMisc m_misc;
};

// Returns false at the first picture that cannot be written; later pages are then not written.
bool WritePages(PagesSheet& sheet, bool sevenOne, const std::string& screenshot)
{
    SetCursorPos(1270, 1010); // no hover in the shots
    const char* const names[] = {"playback", "sources", "record", "digital", "speaker", "misc"};
    for (int page = 0; page < static_cast<int>(std::size(names)); ++page) {
        sheet.Show(page);
        if (std::string(names[page]) == "speaker") {
            sheet.ShowAllSpeakers(sevenOne);
        }
        // Messages from the page switch are handled, the whole sheet and its frame repainted
        // synchronously, and the queue emptied again before the pixels are read.
        PumpPending();
        RedrawWindow(sheet.Window(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        PumpPending();
        const std::string path = PagePath(screenshot, names[page]);
        if (!WriteWindowImage(sheet.Window(), path)) {
            std::fprintf(stderr, "toolkit-gallery: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int RunPages(int scheme, const std::string& board, unsigned long language, const std::string& screenshot)
{
    pagetest::CardPages card;
    std::string error;
    if (!card.Open(nullptr, &error)) {
        std::fprintf(stderr, "toolkit-gallery: %s\n", error.c_str());
        return 1;
    }
    const char* const cardBoard = card.SevenOne() ? "7.1" : "5.1";
    // An empty board accepts either; a given one must match, so --board 5.1 on a 7.1 card fails
    // with exit code 1.
    if (!board.empty() && board != cardBoard) {
        std::fprintf(stderr, "toolkit-gallery: the card is the %s board, not %s\n", cardBoard, board.c_str());
        return 1;
    }
    // Language 0 keeps the host's language; any other is set before the sheet and its pages are
    // created.
    if (language != 0 && !MixerPageHost()->SetLanguage(language)) {
        std::fprintf(stderr, "toolkit-gallery: the system knows no language %lu\n", language);
        return 1;
    }
    PagesSheet sheet(card);
    if (!sheet.Create(scheme)) {
        std::fprintf(stderr, "toolkit-gallery: cannot create the property sheet\n");
        return 1;
    }
    if (screenshot.empty()) {
        sheet.Run();
        return 0;
    }
    return WritePages(sheet, card.SevenOne(), screenshot) ? 0 : 1;
}

} // namespace gallery
