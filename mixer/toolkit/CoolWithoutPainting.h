// The standard control procedure run with the window's WS_VISIBLE style taken away,
// so that a state change (check, focus, text) does not paint the native look over
// the skinned face; the skinned control repaints afterwards.
#pragma once

#include <windows.h>

template <class StandardHandling>
LRESULT CoolWithoutPainting(HWND window, StandardHandling&& standard)
{
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    if ((style & WS_VISIBLE) == 0) {
        return standard();
    }
    SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    const LRESULT result = standard();
    // The handling may have changed other style bits (BM_SETSTYLE): keep them.
    SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_VISIBLE);
    return result;
}
