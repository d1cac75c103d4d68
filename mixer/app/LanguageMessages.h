// The message that tells the sheet and its pages that the program's language changed.
#pragma once

#include <windows.h>

// wParam: the new language id; lParam: 0. Each receiver takes its texts again and returns 0.
constexpr UINT WM_LANGUAGE_CHANGED = 0x6400;
