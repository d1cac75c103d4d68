/*
 * Works another process's windows from outside by handle. Top-level windows are found by
 * enumerating all of them and keeping those of the process id that pass a visibility test and a
 * predicate; the sheet is the one with a tab control child, and any other visible one counts as a
 * dialog. Most actions that change the program end in Settle, which blocks until the program's
 * thread has handled what was sent, so the next read sees the result. Waits poll every 5 ms up to
 * the timeout given at construction.
 */
#include "tools/mixer-sitting/ProgramWindows.h"

#include <commctrl.h>
#include <prsht.h>

#include <thread>

namespace sitting {

// The state is tested before the deadline, so it is always tested at least once, even with a zero
// timeout.
bool WaitUntil(const std::function<bool()>& state, Clock::duration timeout)
{
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        if (state()) {
            return true;
        }
        if (Clock::now() >= end) {
            return false;
        }
        ::Sleep(5);
    }
}

// Longer texts are cut to the buffer; a failed call leaves the zeroed buffer and gives an empty
// string.
std::string WindowText(HWND window)
{
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassName(HWND window)
{
    char name[128] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

namespace {

struct Search {
    DWORD processId;
    bool visibleOnly;
    std::function<bool(HWND)> wanted;
    HWND found = nullptr;
};

// Called by EnumWindows for each top-level window; returning FALSE stops the enumeration, so found
// is the first match in enumeration order.
BOOL CALLBACK Visit(HWND window, LPARAM lParam)
{
    auto* const search = reinterpret_cast<Search*>(lParam);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != search->processId || (search->visibleOnly && !::IsWindowVisible(window))) {
        return TRUE;
    }
    if (search->wanted(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(DWORD processId, bool visibleOnly, std::function<bool(HWND)> wanted)
{
    Search search{processId, visibleOnly, std::move(wanted)};
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Only direct children are searched, for the first window of the tab control class.
bool IsSheet(HWND window)
{
    return ::FindWindowExA(window, nullptr, WC_TABCONTROLA, nullptr) != nullptr;
}

} // namespace

// Visibility is not required, so the sheet is still found while it is hidden.
HWND ProgramWindows::Sheet() const
{
    return FindTopLevel(m_processId, false, IsSheet);
}

HWND ProgramWindows::WaitForSheet() const
{
    HWND sheet = nullptr;
    // Settle runs only once the sheet is visible, since it waits on the sheet's thread.
    const bool shown = WaitUntil(
        [&] {
            sheet = FindTopLevel(m_processId, true, IsSheet);
            return sheet != nullptr;
        },
        m_timeout);
    if (!shown) {
        return nullptr;
    }
    Settle();
    return sheet;
}

HWND ProgramWindows::WaitForDialog() const
{
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
            // Any visible top-level window without a tab control qualifies, so when several are
            // open the first one enumerated is returned.
            dialog = FindTopLevel(m_processId, true, [](HWND window) { return !IsSheet(window); });
            return dialog != nullptr;
        },
        m_timeout);
    if (dialog != nullptr) {
        Settle();
    }
    return dialog;
}

bool ProgramWindows::WaitForNoDialog() const
{
    // Settles even when the wait timed out, and returns whether the dialogs closed.
    const bool closed = WaitUntil(
        [&] { return FindTopLevel(m_processId, true, [](HWND window) { return !IsSheet(window); }) == nullptr; },
        m_timeout);
    Settle();
    return closed;
}

// Selects the tab, settles, then returns the current page only if it is the page at that index, so
// a switch the sheet refused gives nullptr.
HWND ProgramWindows::ShowPage(int tab) const
{
    const HWND sheet = Sheet();
    ::SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    Settle();
    const HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    return page == reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(tab), 0))
               ? page
               : nullptr;
}

// Without a sheet only WaitForInputIdle runs. Both waits are capped by m_timeout in milliseconds.
void ProgramWindows::Settle() const
{
    // A message sent to the program's window comes back only once its thread has
    // handled everything posted before it.
    const HWND sheet = Sheet();
    if (sheet != nullptr) {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(sheet, WM_NULL, 0, 0, SMTO_NORMAL,
                              static_cast<UINT>(std::chrono::duration_cast<std::chrono::milliseconds>(m_timeout).count()),
                              &ignored);
    }
    ::WaitForInputIdle(m_process,
                       static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(m_timeout).count()));
}

// BM_CLICK is sent, not posted, so it returns after the button's handler has run.
void ProgramWindows::Click(HWND parent, int id) const
{
    ::SendMessageA(::GetDlgItem(parent, id), BM_CLICK, 0, 0);
    Settle();
}

// Returns at once without Settle: a modal dialog opened by the click would keep the program's
// thread from answering.
void ProgramWindows::PostClick(HWND parent, int id) const
{
    ::PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(parent, id)));
}

// The first item whose data (or index) equals value wins. CB_SETCURSEL does not notify the parent,
// so CBN_SELCHANGE is sent by hand the way a user's choice delivers it.
bool ProgramWindows::Choose(HWND parent, int id, LPARAM value, bool byData) const
{
    const HWND list = ::GetDlgItem(parent, id);
    const int count = static_cast<int>(::SendMessageA(list, CB_GETCOUNT, 0, 0));
    int chosen = -1;
    for (int item = 0; item < count && chosen < 0; ++item) {
        const LPARAM here = byData ? static_cast<LPARAM>(::SendMessageA(list, CB_GETITEMDATA, item, 0)) : item;
        if (here == value) {
            chosen = item;
        }
    }
    if (chosen < 0) {
        return false;
    }
    ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    Settle();
    return true;
}

// TBM_SETPOS only moves the thumb, so the parent then gets the scroll messages a drag ends with:
// the thumb position carrying the new value, then the end of tracking.
void ProgramWindows::MoveTrackbar(HWND trackbar, int position, bool vertical) const
{
    ::SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    const HWND parent = ::GetParent(trackbar);
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessageA(parent, message, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(trackbar));
    ::SendMessageA(parent, message, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(trackbar));
    Settle();
}

} // namespace sitting
