/*
 * m_running guards both directions: a second SetTimer never starts while one runs, and KillTimer
 * is called only for a timer that was set.
 */
#include "mixer/toolkit/CoolHoverTracker.h"

bool CCoolHoverTracker::OnMouseMove(HWND window)
{
    if (m_running) {
        return false;
    }
    // If SetTimer fails, m_running stays false, so the next mouse move tries again.
    m_running = SetTimer(window, m_timerId, kPeriodMs, nullptr) != 0;
    return m_running;
}

bool CCoolHoverTracker::OnTimer(HWND window, UINT_PTR timerId)
{
    if (!m_running || timerId != m_timerId) {
        return false;
    }
    POINT cursor = {};
    RECT place = {};
    GetCursorPos(&cursor);
    GetWindowRect(window, &place);
    // GetWindowRect includes the border, so a cursor over the non-client area still counts as
    // hovering.
    if (PtInRect(&place, cursor)) {
        return false;
    }
    Stop(window);
    return true;
}

void CCoolHoverTracker::Stop(HWND window)
{
    if (m_running) {
        KillTimer(window, m_timerId);
        m_running = false;
    }
}
