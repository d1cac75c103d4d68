/*
 * Records where a toolkit control sits in its parent and puts the measured controls back there.
 */
#include "mixer/toolkit/CoolAnchor.h"

#include "mixer/toolkit/CoolMessages.h"

void CCoolAnchor::MeasureOnce(HWND control)
{
    const HWND parent = GetParent(control);
    if (IsMeasured() || parent == nullptr) {
        return;
    }
    RECT place = {};
    GetWindowRect(control, &place);
    // Window rectangles are in screen coordinates; mapping both corners into the parent gives
    // margins against its client area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    RECT client = {};
    GetClientRect(parent, &client);
    flags &= ~kNotMeasured;
    left = place.left - client.left;
    right = client.right - place.right;
    top = place.top - client.top;
    // For a 300-wide client and a control spanning 20 to 120, left is 20, right 180 and width 100.
    bottom = client.bottom - place.bottom;
    width = place.right - place.left;
    height = place.bottom - place.top;
}

void CoolLayoutAnchoredChildren(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        CCoolAnchor anchor;
        // Children that do not answer 1 leave the unmeasured default in place and are skipped.
        if (SendMessageA(child, WM_COOL_GETANCHOR, 0, reinterpret_cast<LPARAM>(&anchor)) != 1 ||
            !anchor.IsMeasured()) {
            continue;
        }
        SetWindowPos(child, nullptr, anchor.left, anchor.top, anchor.width, anchor.height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        // Moves are made without redrawing, so each child, and at the end the whole dialog with
        // erasing, is invalidated instead.
        InvalidateRect(child, nullptr, FALSE);
    }
    InvalidateRect(dialog, nullptr, TRUE);
}
