// Small steps of laying out a dialog in pixels: where a control is, creating one in
// the dialog's font, moving one, and fitting the dialog around its client area.
#pragma once

#include "platform/mfc/Geometry.h"
#include "platform/mfc/Wnd.h"

#include <windows.h>

#include <string>

namespace coollayout {

// The control's rectangle in the dialog's client coordinates (empty when missing).
CRect ControlRect(HWND dialog, int id);
void MoveControl(HWND dialog, int id, const RECT& place);
// Creates a child control of the dialog at place, in the dialog's font.
bool CreateControl(CWnd& control, CWnd& dialog, LPCSTR className, LPCSTR text, DWORD style,
                   const RECT& place, UINT id, DWORD exStyle = 0);
// Sizes the dialog to this client area and centres it over its owner (or the screen),
// inside the work area.
void FitAndCentre(HWND dialog, int clientWidth, int clientHeight);
// Puts the dialog's OK and Cancel buttons last in the tab order.
void ButtonsLast(HWND dialog);
std::string WindowText(HWND window);

} // namespace coollayout
