#include "tools/toolkit-gallery/LeakCycle.h"

#include "tools/toolkit-gallery/Gallery.h"

#include "platform/mfc/GdiLiveObjects.h"

#include <vector>

namespace gallery {
namespace {

// The hover timers of the skinned controls: button, combo box, scrolling label.
constexpr UINT_PTR kHoverTimers[] = {676, 666, 777};

BOOL CALLBACK CollectWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> Descendants(HWND gallery)
{
    std::vector<HWND> windows;
    EnumChildWindows(gallery, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void PaintNow(HWND gallery)
{
    RedrawWindow(gallery, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    RedrawWindow(gallery, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// The real pointer over the window's centre, and the move it would report.
void HoverOver(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    POINT screen = centre;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
}

// The pointer leaves: a move outside (a slider lets its capture go) and the hover
// timers' next tick, delivered now rather than waited for.
void LeaveAll(const std::vector<HWND>& windows)
{
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    for (const HWND window : windows) {
        SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
        for (const UINT_PTR timer : kHoverTimers) {
            SendMessageA(window, WM_TIMER, timer, 0);
        }
    }
}

} // namespace

LeakCount CycleSchemesAndHovers(HWND gallery, int scheme, int cycles,
                                const std::function<void(int)>& progress)
{
    LeakCount count;
    PaintNow(gallery);
    count.afterFirstPaint = AfxGdiLiveObjects();
    const std::vector<HWND> windows = Descendants(gallery);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        ApplyScheme(gallery, (scheme + cycle) % kSchemeCount);
        for (const HWND window : windows) {
            HoverOver(window);
        }
        PaintNow(gallery);
        LeaveAll(windows);
        PaintNow(gallery);
        if (cycle % 100 == 0) {
            progress(cycle);
        }
    }
    // Back to the first scheme: the caches it builds are the ones counted at the start.
    ApplyScheme(gallery, scheme);
    PaintNow(gallery);
    count.afterCycles = AfxGdiLiveObjects();
    return count;
}

} // namespace gallery
