// CCoolHoverTracker: the hover look of a skinned control. The first mouse move starts
// a timer; each tick reads the real cursor, and once it is outside the window the
// timer stops and the hover ends. A timer is used because a control does not see
// the move that takes the mouse away from it.
#pragma once

#include <windows.h>

class CCoolHoverTracker {
public:
    static constexpr UINT kPeriodMs = 100;

    explicit CCoolHoverTracker(UINT_PTR timerId) : m_timerId(timerId) {}
    ~CCoolHoverTracker() = default;
    CCoolHoverTracker(const CCoolHoverTracker&) = delete;
    CCoolHoverTracker& operator=(const CCoolHoverTracker&) = delete;

    // On a mouse move: starts tracking unless it runs; true when it started now.
    bool OnMouseMove(HWND window);
    // On WM_TIMER: true when this tick ended the hover (the timer is then stopped).
    // Ticks of other timers are not ours and answer false.
    bool OnTimer(HWND window, UINT_PTR timerId);
    // Ends tracking without a tick (focus change, context menu, destruction).
    void Stop(HWND window);

    bool IsHovering() const { return m_running; }
    UINT_PTR TimerId() const { return m_timerId; }

private:
    UINT_PTR m_timerId;
    bool m_running = false;
};
