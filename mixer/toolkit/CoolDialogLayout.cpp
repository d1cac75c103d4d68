/*
 * Gives dialogs small layout helpers over raw handles. They read and set a control's place in
 * dialog client coordinates, create a visible child in the dialog's font, size a dialog to a
 * client area and centre it on its owner or the work area, put OK and Cancel last in the Z order
 * and read window text.
 */
#include "mixer/toolkit/CoolDialogLayout.h"

#include <algorithm>

namespace coollayout {

CRect ControlRect(HWND dialog, int id)
{
    CRect place;
    const HWND control = ::GetDlgItem(dialog, id);
    if (control != nullptr && ::GetWindowRect(control, &place)) {
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    }
    return place;
}

void MoveControl(HWND dialog, int id, const RECT& place)
{
    ::SetWindowPos(::GetDlgItem(dialog, id), nullptr, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CreateControl(CWnd& control, CWnd& dialog, LPCSTR className, LPCSTR text, DWORD style,
                   const RECT& place, UINT id, DWORD exStyle)
{
    if (!control.CreateEx(exStyle, className, text, style | WS_CHILD | WS_VISIBLE, place, &dialog, id)) {
        return false;
    }
    // Without this the new control would draw in the system font rather than the dialog's.
    control.SendMessage(WM_SETFONT, static_cast<WPARAM>(dialog.SendMessage(WM_GETFONT)), FALSE);
    return true;
}

void FitAndCentre(HWND dialog, int clientWidth, int clientHeight)
{
    CRect window;
    CRect client;
    ::GetWindowRect(dialog, &window);
    ::GetClientRect(dialog, &client);
    // Adds the frame and caption to the wanted client size: a 300x200 client in a window 8 wider
    // and 31 taller than its client gives 308x231.
    const int width = clientWidth + window.Width() - client.Width();
    const int height = clientHeight + window.Height() - client.Height();

    CRect around;
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (owner == nullptr || !::IsWindowVisible(owner) || !::GetWindowRect(owner, &around)) {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &around, 0);
    }
    CRect work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Centred on the owner, then clamped into the work area; when the dialog is wider than the
    // area, the upper bound falls back to the left edge so the clamp's range stays valid.
    const int x = std::clamp<int>(around.left + (around.Width() - width) / 2, work.left,
                                  std::max<int>(work.left, work.right - width));
    const int y = std::clamp<int>(around.top + (around.Height() - height) / 2, work.top,
                                  std::max<int>(work.top, work.bottom - height));
    ::SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ButtonsLast(HWND dialog)
{
    // HWND_BOTTOM for OK and then Cancel leaves Cancel at the very bottom, with both after the
    // other controls in tab order.
    for (const int id : {IDOK, IDCANCEL}) {
        ::SetWindowPos(::GetDlgItem(dialog, id), HWND_BOTTOM, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

std::string WindowText(HWND window)
{
    if (window == nullptr) {
        return {};
    }
    // One extra character for the terminator; the string is then trimmed to the count actually
    // copied.
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace coollayout
