// The toolkit's window messages: how a container hands its scheme to its children
// and how children ask their container for its background.
#pragma once

#include <windows.h>

class CCoolColorScheme;

constexpr UINT WM_COOL_SETCOLOR = 0x0500;      // wParam index, lParam colour
constexpr UINT WM_COOL_GETCOLOR = 0x0501;      // wParam index, lParam COLORREF*
constexpr UINT WM_COOL_SETLIGHTPOINT = 0x0502; // lParam const POINT*
constexpr UINT WM_COOL_SETRENDERMODE = 0x0504; // lParam render mode
constexpr UINT WM_COOL_GETRENDERMODE = 0x0505; // lParam DWORD*
constexpr UINT WM_COOL_SYSCOLORS = 0x0506;     // containers only
constexpr UINT WM_COOL_GETBKBITMAP = 0x050E;   // lParam CCoolBitmap**
constexpr UINT WM_COOL_GETBKRECT = 0x050F;     // lParam RECT*
constexpr UINT WM_COOL_GETANCHOR = 0x0511;     // lParam CCoolAnchor* (controls only)

enum class CoolRole { Control, Container };

// Answers a toolkit message for the window that owns the scheme. Returns false for
// any other message (and for the ones the role does not answer), leaving result alone.
// A container passes its scheme on and repaints after every change (after the last
// message when a container hands it a whole scheme, see CoolMoreOfSchemeComing).
bool CoolAnswerSchemeMessage(CCoolColorScheme& scheme, CoolRole role, HWND window, UINT message,
                             WPARAM wParam, LPARAM lParam, LRESULT* result);

// The light point a child gets from its container: the container's light point
// seen from the child, scaled by the child's share of the container.
POINT CoolChildLightPoint(const RECT& child, POINT containerLight, int containerWidth,
                          int containerHeight);

// A dialog or page takes the scheme of the window that opened it: the five colours a
// user chooses (the others derive from them) and the render mode, each only when the
// window answers; a window that knows nothing of the toolkit leaves the defaults.
void CoolTakeChosenColours(CCoolColorScheme& scheme, HWND from);

// Sends the container's colours, child light point and render mode to each direct
// child in window-list order, and invalidates each child with erasing.
void CoolPassSchemeOn(HWND container, const CCoolColorScheme& scheme);

// True while a container hands `window` a whole scheme and more of it is still to
// come: a child that passes its scheme on waits for the last message (the render
// mode) and passes it on once, which ends in the same colours as passing it on
// after every message without sending each grandchild the scheme fourteen times.
bool CoolMoreOfSchemeComing(HWND window);
