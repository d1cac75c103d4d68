// The skinned frame a control draws in its non-client area in place of the system's
// edges, one per extended edge style it carries. The slider and the mixer's volume
// strip share it.
#pragma once

#include <windows.h>

class CCoolColorScheme;
class CDC;
class CWnd;

// Draws the frames of exStyle's edges inside rect, from the outside in: client edge,
// static edge, modal frame, window edge. False (nothing drawn) when exStyle has none.
bool CoolDrawNonClientBorder(CDC& dc, RECT rect, DWORD exStyle,
                             const CCoolColorScheme& scheme);

// Paints window's border through its window context. False when the window has none
// of the four edges, so the caller lets the standard handling paint.
bool CoolPaintNonClientBorder(CWnd& window, const CCoolColorScheme& scheme);
