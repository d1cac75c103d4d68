/*
 * Asks a control's parent for its background picture and the picture's screen rectangle, then
 * copies the part under the control's client area into a target context.
 */
#include "mixer/toolkit/CoolParentBackground.h"

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolMessages.h"

bool CoolParentBackground(HWND control, CCoolBitmap** picture, RECT* screenRect)
{
    const HWND parent = GetParent(control);
    *picture = nullptr;
    // A missing parent or a failed query returns false, with picture left null.
    if (parent == nullptr ||
        SendMessageA(parent, WM_COOL_GETBKBITMAP, 0, reinterpret_cast<LPARAM>(picture)) == 0 ||
        SendMessageA(parent, WM_COOL_GETBKRECT, 0, reinterpret_cast<LPARAM>(screenRect)) == 0) {
        return false;
    }
    return *picture != nullptr && !(*picture)->IsEmpty();
}

bool CoolCopyParentBackground(HWND control, HDC target, int width, int height)
{
    CCoolBitmap* picture = nullptr;
    RECT screenRect = {};
    if (!CoolParentBackground(control, &picture, &screenRect)) {
        return false;
    }
    POINT origin = {0, 0};
    ClientToScreen(control, &origin);
    // Source corner is the control's screen origin minus the picture's screen corner: picture at
    // (100, 200), origin at (130, 260), copy from (30, 60).
    return picture->Draw(target, 0, 0, width, height, origin.x - screenRect.left,
                         origin.y - screenRect.top, width, height) != FALSE;
}
