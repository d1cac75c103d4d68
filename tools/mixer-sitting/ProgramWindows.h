// ProgramWindows: the windows of one running program seen from another process, as a
// user's hands would reach them: its sheet, its pages by tab, the modal dialogs it
// opens, and waits for a window or a state that give up after a bounded time.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace sitting {

using Clock = std::chrono::steady_clock;

// Polls a state of another process until it holds or the time is up: that process
// offers nothing to wait on.
bool WaitUntil(const std::function<bool()>& state, Clock::duration timeout);

std::string WindowText(HWND window);
std::string ClassName(HWND window);

class ProgramWindows {
public:
    ProgramWindows(DWORD processId, HANDLE process, Clock::duration timeout)
        : m_processId(processId), m_process(process), m_timeout(timeout)
    {
    }

    // The program's main window: its top-level property sheet (visible or not).
    HWND Sheet() const;
    // Waits for the sheet to be visible and the program idle; nullptr when it is not.
    HWND WaitForSheet() const;
    // A visible top-level window of the program other than the sheet (a modal dialog),
    // waited for; nullptr when none shows in time.
    HWND WaitForDialog() const;
    // Waits until no dialog of the program is left open.
    bool WaitForNoDialog() const;

    // Shows the page of the tab and returns its window.
    HWND ShowPage(int tab) const;

    // Lets the program handle what was sent to it.
    void Settle() const;

    // A click on a button of a page or dialog, delivered as the button's own click.
    void Click(HWND parent, int id) const;
    // Posts the click: for buttons that open a modal dialog, which a sent click would
    // wait for.
    void PostClick(HWND parent, int id) const;
    // Chooses the combo box item whose item data is the value (or, with byData false,
    // the item at that index) and tells the parent as a user's choice does; false when
    // no item matches.
    bool Choose(HWND parent, int id, LPARAM value, bool byData = true) const;
    // Moves a trackbar to the position and tells its parent as a drag's end does.
    void MoveTrackbar(HWND trackbar, int position, bool vertical) const;

    Clock::duration Timeout() const { return m_timeout; }

private:
    DWORD m_processId;
    HANDLE m_process;
    Clock::duration m_timeout;
};

} // namespace sitting
