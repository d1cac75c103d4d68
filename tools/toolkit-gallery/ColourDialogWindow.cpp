/*
 * Opens the colour dialog or the colour-sets organizer modally from a hidden skinned window,
 * either for use or to write a screenshot of it. Without a screenshot path, the dialog works on
 * the stored colour sets. With one, SampleSets puts sample sets under a separate registry key, and
 * a message-only window is posted a WM_APP carrying a Shooter before the modal call. The modal
 * loop dispatches that message once the dialog exists. ShooterProc then finds the dialog, sets its
 * selections, paints and captures it, and cancels it, after which RunColourWindow reports whether
 * the file was written.
 */
#include "tools/toolkit-gallery/ColourDialogWindow.h"

#include "tools/screenshot/Screenshot.h"
#include "tools/toolkit-gallery/Gallery.h"

#include "mixer/toolkit/ColorSetsDialog.h"
#include "mixer/toolkit/CoolColorDialog.h"
#include "mixer/toolkit/CoolMessages.h"

#include <commctrl.h>

#include <cstdio>

namespace gallery {
namespace {

constexpr char kSamplePath[] = "Software\\Halvorn\\Krv5 Gallery\\Cool Colors";
constexpr int kHotMetalItem = 8; // the mixer program's own colours

// The window the dialog is opened from: a skinned container showing the scheme,
// as the mixer's property sheet is.
class Opener {
public:
    Opener()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        RegisterClassA(&windowClass);
        // Passing this as the creation parameter lets Proc find the object from WM_NCCREATE on.
        // m_scheme is constructed before this body runs, so it already exists for the first
        // messages.
        m_window = CreateWindowExA(0, kClass, "toolkit gallery", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   windowClass.hInstance, this);
    }
    ~Opener() { DestroyWindow(m_window); }
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    HWND Window() const { return m_window; }

private:
    static constexpr char kClass[] = "Krv5GalleryColourOpener";

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        // Messages that arrive before WM_NCCREATE find no pointer in GWLP_USERDATA and go to
        // DefWindowProcA.
        auto* self = reinterpret_cast<Opener*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        LRESULT result = 0;
        // The scheme answers the message as a container; when it reports the message handled, its
        // result is returned instead of the default handling.
        if (self != nullptr &&
            CoolAnswerSchemeMessage(self->m_scheme, CoolRole::Container, window, message, wParam, lParam,
                                    &result)) {
            return result;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    CCoolColorScheme m_scheme;
    HWND m_window = nullptr;
};

// Sample sets for a screenshot, under a key of the gallery's own.
class SampleSets {
public:
    SampleSets()
    {
        // Removing the key first clears sets left from an earlier run, so only these three appear;
        // the destructor removes the key again.
        Remove();
        const CCoolColorSetStore store(HKEY_CURRENT_USER, kSamplePath);
        store.Write("Studio", {{0x3A3A30, 0xE0E0D0, 0x2090C0, 0x0000FF, 0x00C000}, 9});
        store.Write("Night shift", {{0x201818, 0x9090FF, 0x503020, 0x0000C0, 0x008000}, 9});
        store.Write("Stage", {{0x404858, 0xF0F0F0, 0x0060E0, 0x00FFFF, 0xFF8000}, 8});
    }
    ~SampleSets() { Remove(); }
    SampleSets(const SampleSets&) = delete;
    SampleSets& operator=(const SampleSets&) = delete;

private:
    static void Remove() { RegDeleteTreeA(HKEY_CURRENT_USER, kSamplePath); }
};

// Runs once, at the first message the modal window's loop takes: paints the window
// owned by the opener, writes it to the file and closes it.
struct Shooter {
    HWND opener;
    std::string path;
    bool written = false;
};

struct OwnerSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<OwnerSearch*>(lParam);
    // Only an enabled window owned by the opener counts, and returning FALSE stops the enumeration
    // at the first one found.
    if (GetWindow(window, GW_OWNER) == search->owner && IsWindowEnabled(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND OwnedDialog(HWND owner)
{
    OwnerSearch search = {owner, nullptr};
    // Only this thread's top-level windows are searched, which is where the modal dialog lives.
    EnumThreadWindows(GetCurrentThreadId(), FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void PumpPending()
{
    MSG message;
    // Handles every queued message, including those left by the selection changes and the redraw,
    // before the window is captured.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

LRESULT CALLBACK ShooterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the posted WM_APP is handled. Its lParam carries the Shooter that RunColourWindow keeps
    // on its stack for the whole modal call.
    if (message != WM_APP) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto* shooter = reinterpret_cast<Shooter*>(lParam);
    const HWND dialog = OwnedDialog(shooter->opener);
    // If no dialog is found, the message does nothing and written stays false.
    if (dialog == nullptr) {
        return 0;
    }
    // The dialog shows the mixer's own colours picked from its list, the organizer a
    // selected row: the way they are used.
    const HWND presets = GetDlgItem(dialog, static_cast<int>(CCoolColorDialog::kPresetListId));
    if (presets != nullptr) {
        // CB_SETCURSEL does not notify the dialog, so the CBN_SELCHANGE that a user's pick would
        // produce is sent by hand.
        SendMessageA(presets, CB_SETCURSEL, kHotMetalItem, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CCoolColorDialog::kPresetListId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(presets));
    }
    const HWND list = GetDlgItem(dialog, static_cast<int>(CColorSetsDialog::kListId));
    if (list != nullptr) {
        // Selects and focuses the first row of the organizer's list when that control exists.
        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    SetCursorPos(1270, 1010); // no hover in the shot
    ShowWindow(dialog, SW_SHOWNORMAL);
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    PumpPending();
    shooter->written = WriteWindowImage(dialog, shooter->path);
    // Cancelling ends the modal loop, so DoModal returns and RunColourWindow goes on.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
}

INT_PTR ShowModal(ColourWindow which, HWND opener, const char* path)
{
    CWnd* parent = CWnd::FromHandle(opener);
    if (which == ColourWindow::Dialog) {
        CCoolColorDialog dialog(parent, HKEY_CURRENT_USER, path);
        return dialog.DoModal();
    }
    CDialogTemplateBuilder dialogTemplate = CCoolColorDialog::BuildTemplate();
    CColorSetsDialog organizer(dialogTemplate.GetTemplate(), parent, HKEY_CURRENT_USER, path);
    return organizer.DoModal();
}

} // namespace

int RunColourWindow(ColourWindow which, int scheme, const std::string& screenshot)
{
    // The dialogs use bar and list-view common controls, which are registered before any window is
    // created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    const Opener opener;
    if (opener.Window() == nullptr) {
        std::fprintf(stderr, "toolkit-gallery: cannot create the colour dialog's opener\n");
        return 1;
    }
    ApplySchemeTo(opener.Window(), scheme);
    if (screenshot.empty()) {
        // A negative result from DoModal means the modal call failed.
        return ShowModal(which, opener.Window(), CCoolColorSetStore::kCoolColorsPath) < 0 ? 1 : 0;
    }

    // Lives until ShowModal returns, so the sample sets exist while the dialog reads them and are
    // removed afterwards.
    const SampleSets samples;
    WNDCLASSA shooterClass = {};
    shooterClass.lpfnWndProc = ShooterProc;
    shooterClass.hInstance = GetModuleHandleA(nullptr);
    shooterClass.lpszClassName = "Krv5GalleryColourShooter";
    RegisterClassA(&shooterClass);
    // HWND_MESSAGE makes a message-only window, which is never shown but still receives posted
    // messages.
    const HWND shooterWindow = CreateWindowExA(0, shooterClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                               nullptr, shooterClass.hInstance, nullptr);
    Shooter shooter{opener.Window(), screenshot};
    // Posted before ShowModal, so the message waits in the queue until the modal loop takes it.
    PostMessageA(shooterWindow, WM_APP, 0, reinterpret_cast<LPARAM>(&shooter));
    const INT_PTR result = ShowModal(which, opener.Window(), kSamplePath);
    DestroyWindow(shooterWindow);
    // Also fails when ShooterProc found no dialog or could not write the image.
    if (result < 0 || !shooter.written) {
        std::fprintf(stderr, "toolkit-gallery: cannot write %s\n", screenshot.c_str());
        return 1;
    }
    return 0;
}

} // namespace gallery
