// What lies under a control: the part of its parent's cached background picture
// that the control covers. Controls without a background of their own (flat and
// blended buttons, sliders, transparent labels) copy it in before they draw.
#pragma once

#include <windows.h>

class CCoolBitmap;

// The parent's background picture and its screen rectangle, asked with
// WM_COOL_GETBKBITMAP and WM_COOL_GETBKRECT; false when the parent has none.
bool CoolParentBackground(HWND control, CCoolBitmap** picture, RECT* screenRect);

// Copies the part of the parent's picture under the control's client area to
// (0, 0) of target, width × height. False (target untouched) without a picture.
bool CoolCopyParentBackground(HWND control, HDC target, int width, int height);
