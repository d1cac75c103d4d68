/*
 * Sets up the mixer's property sheet. Construct stores the model before the derived sheet adds its
 * pages. OnInitDialog lets the base build the sheet first and then reshapes it step by step, with
 * each step working on the window the previous one left.
 */
#include "mixer/app/MixerPropertySheet.h"

IMPLEMENT_DYNAMIC(CMixerPropertySheet, CCoolPropertySheet)

void CMixerPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage,
                                    krv5model::CMixerModel* model)
{
    CCoolPropertySheet::Construct(pszCaption, pParentWnd, iSelectPage);
    // Set before CreatePages so the pages can already reach the model through Model().
    m_model = model;
    CreatePages();
}

BOOL CMixerPropertySheet::OnInitDialog()
{
    const BOOL result = CCoolPropertySheet::OnInitDialog();
    if (!IsModeless()) {
        AddMinimizeEntry();
    }
    SetProgramIcon();
    // Buttons are removed before the height changes, and centring comes after it, so the centred
    // window has its final size.
    DestroyStandardButtons();
    FitHeightToMissingButtons();
    CentreWindow();
    PassSchemeOn();
    return result;
}

void CMixerPropertySheet::AddMinimizeEntry()
{
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, ::GetWindowLongPtr(m_hWnd, GWL_STYLE) | WS_MINIMIZEBOX);
    const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    // With no window menu the style still changes, but the frame is not redrawn.
    if (menu == nullptr) {
        return;
    }
    ::InsertMenuA(menu, static_cast<UINT>(::GetMenuItemCount(menu)), MF_BYPOSITION | MF_STRING,
                  SC_MINIMIZE, "Minimize");
    ::SetMenuDefaultItem(menu, SC_MINIMIZE, FALSE);
    // The caption shows the new box only after its frame is drawn again.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CMixerPropertySheet::SetProgramIcon()
{
    // Absent until the program's resources are linked in; the sheet then keeps its own.
    const HICON icon = ::LoadIcon(::GetModuleHandle(nullptr), MAKEINTRESOURCE(kIconId));
    if (icon != nullptr) {
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
}

void CMixerPropertySheet::DestroyStandardButtons()
{
    for (const int id : {IDCANCEL, 0x3021, IDOK, IDHELP}) {
        const HWND button = ::GetDlgItem(m_hWnd, id);
        if (button != nullptr) {
            ::DestroyWindow(button);
        }
    }
}

void CMixerPropertySheet::FitHeightToMissingButtons()
{
    RECT place = {};
    ::GetWindowRect(m_hWnd, &place);
    // A 300-pixel-tall sheet becomes 280 pixels when modal and 320 when modeless.
    const int change = IsModeless() ? kButtonRowHeight : -kButtonRowHeight;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, place.right - place.left,
                   place.bottom - place.top + change,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMixerPropertySheet::CentreWindow()
{
    // Over the window that opened the sheet when it shows, else on the work area of
    // the sheet's screen.
    RECT around = {};
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    // A hidden or minimized owner gives no useful place, so the monitor's work area is used
    // instead.
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &around);
    } else {
        MONITORINFO monitor = {sizeof monitor, {}, {}, 0};
        ::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
        around = monitor.rcWork;
    }
    RECT place = {};
    ::GetWindowRect(m_hWnd, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    // This splits the free space evenly on both sides. A 400-wide sheet in a 1920-wide area
    // starting at 0 gets x = 760. A sheet wider than the area gets a negative offset and overhangs
    // both edges equally.
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
