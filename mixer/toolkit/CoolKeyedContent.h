// The face of a native control whose content is hard to draw ourselves (edit, list):
// a gradient face of our own, and the control's own painting made on a colour key
// in an off-screen bitmap, laid over the face with the key left out.
#pragma once

#include <windows.h>

class CCoolBitmap;
class CCoolColorScheme;

// The face behind the content, built when the cache is empty: flat, colour 0;
// otherwise the radial gradient from colour 4 at the client centre to colour 3.
BOOL CoolBuildContentFace(CCoolBitmap& face, HDC dc, int width, int height,
                          const CCoolColorScheme& scheme);

// Makes the content bitmap anew when it is missing or of another size; true when it
// was made now (its pixels are undefined until the control paints into it).
bool CoolEnsureContentBitmap(CCoolBitmap& content, HDC dc, int width, int height);

// Fills the whole content bitmap with one colour (the key), wiping what an earlier
// paint left in it.
void CoolClearContent(CCoolBitmap& content, HDC dc, COLORREF colour);

// Lets the native control paint its client area into the content bitmap. Both the
// edit and the list view draw into the context WM_PRINTCLIENT hands them, in the
// colours of their control-colour request (edit) or their set colours (list).
void CoolPrintNativeContent(HWND control, CCoolBitmap& content, HDC dc, UINT printFlags);
