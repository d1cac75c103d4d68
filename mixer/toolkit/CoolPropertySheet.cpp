/*
 * A property sheet that paints its whole client area from one cached background bitmap, swaps the
 * native tab control and command buttons for skinned ones at dialog start, and hands its colour
 * scheme to its skinned pages and child windows. Scheme changes that arrive as messages are
 * stored, passed on again and followed by a repaint. Size, display-depth and scheme changes free
 * the cached picture. In tray mode a notification-area icon offers a menu on right click and
 * brings the sheet back on double click, and closing only hides the window.
 */
#include "mixer/toolkit/CoolPropertySheet.h"

#include "mixer/toolkit/CoolBackground.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/CoolPropertyPage.h"

#include "platform/mfc/Menu.h"
#include "platform/mfc/PaintDC.h"

namespace {

// The activation a click on a window would give, posted so that it also reaches a
// sheet that comes back from the notification area while another program is active.
constexpr UINT kActivateTopLevel = 0x036E;
// Show the window without moving or sizing it.
constexpr UINT kStayInPlace = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;

// Pairs a dialog control id with the index of the m_buttons member that takes its place.
struct ButtonSlot {
    int slot; // in the sheet's button members
    UINT id;
};
// The order in which the buttons are replaced.
constexpr ButtonSlot kStandardButtons[] = {{1, IDCANCEL}, {2, 12321}, {0, IDOK}, {3, IDHELP}};
// Replaced after the standard ones, and only for wizards.
constexpr ButtonSlot kWizardButtons[] = {{4, 12324}, {5, 12323}, {6, 12325}};

} // namespace

IMPLEMENT_DYNAMIC(CCoolPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(CCoolPropertySheet, CPropertySheet)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(CCoolPropertySheet::kTrayCallback, OnTrayNotify)
    ON_MESSAGE(WM_DISPLAYCHANGE, OnDisplayChange)
END_MESSAGE_MAP()

CCoolPropertySheet::CCoolPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
}

CCoolPropertySheet::CCoolPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage)
{
}

CCoolPropertySheet::~CCoolPropertySheet()
{
    // A shown icon is taken off the notification area so it does not outlive the sheet object.
    if (m_iconShown) {
        NotifyShell(NIM_DELETE, &m_notifyData);
    }
}

bool CCoolPropertySheet::IsWizard() const
{
    // Either wizard style counts.
    return (m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARD97)) != 0;
}

BOOL CCoolPropertySheet::OnInitDialog()
{
    if (!IsWizard()) {
        // Wizards have no tab row; the tab control is subclassed before the base initialisation
        // runs.
        m_tabs.SubclassDlgItem(kTabControlId, this);
    }
    const BOOL result = CPropertySheet::OnInitDialog();
    // The native buttons exist only after the base has run; an id the sheet lacks is skipped in
    // ReplaceButton.
    ReplaceButtons();
    PassSchemeOn();
    // AddTrayIcon called before the window existed only set tray mode, so the icon is shown here.
    if (m_trayMode) {
        ShowNotifyIcon();
    }
    return result;
}

void CCoolPropertySheet::ReplaceButtons()
{
    for (const ButtonSlot& button : kStandardButtons) {
        ReplaceButton(m_buttons[button.slot], button.id);
    }
    if (IsWizard()) {
        for (const ButtonSlot& button : kWizardButtons) {
            ReplaceButton(m_buttons[button.slot], button.id);
        }
    }
}

void CCoolPropertySheet::ReplaceButton(CCoolButton& button, UINT id)
{
    // The native button is found by its id.
    const HWND old = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (old == nullptr) {
        return;
    }
    RECT place = {};
    ::GetWindowRect(old, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    char text[128] = {};
    ::GetWindowTextA(old, text, sizeof text);
    const auto style = static_cast<DWORD>(::GetWindowLongPtr(old, GWL_STYLE));
    // EnableWindow returns zero when the window was enabled before the call, so this reads the old
    // state while disabling it.
    const bool wasEnabled = ::EnableWindow(old, FALSE) == 0;
    ::DestroyWindow(old);

    // Created without WS_VISIBLE, so it stays hidden while its state is copied; the same id keeps
    // the sheet's command routing.
    if (!button.Create(text, WS_CHILD | WS_TABSTOP, place, this, id)) {
        return;
    }
    // Only the low byte of the old style is copied.
    button.SetButtonStyle(style & 0xFF, TRUE);
    // The sheet's font, without redraw, since the button is not shown yet.
    button.SendMessage(WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
    ::EnableWindow(button.GetSafeHwnd(), wasEnabled ? TRUE : FALSE);
    // A button the sheet had hidden (Help without help, Apply when not wanted) stays hidden.
    if ((style & WS_VISIBLE) != 0) {
        button.ShowWindow(SW_SHOW);
    }
}

void CCoolPropertySheet::PassSchemeOn()
{
    for (int index = 0; index < GetPageCount(); ++index) {
        auto* const page = DYNAMIC_DOWNCAST(CCoolPropertyPage, GetPage(index));
        // Pages that are not CCoolPropertyPage objects are skipped.
        if (page != nullptr) {
            PassSchemeToPage(*page);
        }
    }
    // Before the sheet has a window only the pages' stored schemes change.
    if (m_hWnd != nullptr) {
        CoolPassSchemeOn(m_hWnd, m_scheme);
    }
}

void CCoolPropertySheet::PassSchemeToPage(CCoolPropertyPage& page)
{
    CCoolColorScheme& scheme = page.Scheme();
    // Colours and render mode are copied even to a page without a window, so it holds them when it
    // is created.
    for (int index = 0; index < CCoolColorScheme::kColorCount; ++index) {
        scheme.SetColor(index, m_scheme.Color(index));
    }
    scheme.SetRenderMode(m_scheme.RenderMode());
    const HWND window = page.GetSafeHwnd();
    if (window == nullptr || m_hWnd == nullptr) {
        return; // it asks for the scheme itself when it is first shown
    }
    // Light point goes from sheet client to page client coordinates.
    POINT light = m_scheme.LightPoint();
    ::MapWindowPoints(m_hWnd, window, &light, 1);
    scheme.SetLightPoint(light);
    CoolPassSchemeOn(window, scheme);
    ::InvalidateRect(window, nullptr, TRUE);
}

void CCoolPropertySheet::RefreshPages()
{
    // Nothing runs before the sheet has a window; pages without one are skipped below.
    if (m_hWnd == nullptr) {
        return;
    }
    for (int index = 0; index < GetPageCount(); ++index) {
        auto* const page = DYNAMIC_DOWNCAST(CCoolPropertyPage, GetPage(index));
        if (page != nullptr && page->GetSafeHwnd() != nullptr) {
            page->RefreshPage();
        }
    }
}

void CCoolPropertySheet::OnSchemeChanged()
{
    // With the picture freed, SchemeBackgroundBitmap reports none until the cache is filled again.
    m_background.Free();
}

BOOL CCoolPropertySheet::SchemeBackgroundBitmap(CCoolBitmap** out)
{
    *out = m_background.IsEmpty() ? nullptr : &m_background;
    // An empty cache answers null and FALSE.
    return *out != nullptr;
}

BOOL CCoolPropertySheet::SchemeBackgroundRect(RECT* out)
{
    // The client rectangle in screen coordinates; controls subtract its corner from their own
    // screen origin to find where to copy from.
    if (m_hWnd == nullptr || !::GetClientRect(m_hWnd, out)) {
        return FALSE;
    }
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(out), 2);
    return TRUE;
}

LRESULT CCoolPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Changes are taken first and answered with 1; the remaining scheme queries are then answered
    // as a container.
    if (AnswerSchemeChange(message, wParam, lParam)) {
        return 1;
    }
    LRESULT result = 0;
    if (CoolAnswerSchemeMessage(m_scheme, CoolRole::Container, m_hWnd, message, wParam, lParam,
                                &result)) {
        return result; // the queries
    }
    return CPropertySheet::WindowProc(message, wParam, lParam);
}

bool CCoolPropertySheet::AnswerSchemeChange(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT ignored = 0;
    switch (message) {
    case WM_COOL_SETCOLOR:
    case WM_COOL_SETLIGHTPOINT:
    case WM_COOL_SETRENDERMODE:
        // A control's answer stores the change and passes nothing on.
        CoolAnswerSchemeMessage(m_scheme, CoolRole::Control, m_hWnd, message, wParam, lParam,
                                &ignored);
        break;
    // The scheme goes back to the system's colours.
    case WM_COOL_SYSCOLORS:
        m_scheme.SetSystemColors();
        break;
    default:
        return false;
    }
    // Each handled change reaches pages and children, then the whole sheet repaints with erase.
    PassSchemeOn();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return true;
}

void CCoolPropertySheet::OnPaint()
{
    CPaintDC dc(this);
    // Nothing is drawn while minimised or without a context; the paint context still validates the
    // region.
    if (::IsIconic(m_hWnd) || dc.GetSafeHdc() == nullptr) {
        return;
    }
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    // CoolPaintBackground gets the cached bitmap together with the client rectangle and the
    // scheme.
    CoolPaintBackground(m_background, dc.GetSafeHdc(), client, m_scheme);
}

BOOL CCoolPropertySheet::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers the whole client area
}

void CCoolPropertySheet::OnSize(UINT nType, int cx, int cy)
{
    // The cached picture fits the old size only.
    OnSchemeChanged();
    ::InvalidateRect(m_hWnd, nullptr, TRUE); // the gradient spans the whole new size
    CPropertySheet::OnSize(nType, cx, cy);
}

LRESULT CCoolPropertySheet::OnDisplayChange(WPARAM wParam, LPARAM)
{
    // WM_DISPLAYCHANGE carries the new colour depth in bits per pixel; the cache is freed only
    // when CoolBackgroundNeedsRebuild says so.
    if (CoolBackgroundNeedsRebuild(m_background, static_cast<int>(wParam))) {
        OnSchemeChanged();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return Default();
}

void CCoolPropertySheet::OnDestroy()
{
    CPropertySheet::OnDestroy();
    // The icon goes with the window, and the cached picture is freed after it.
    if (m_trayMode) {
        RemoveTrayIcon();
    }
    OnSchemeChanged();
}

void CCoolPropertySheet::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The system uses the low four bits of nID, so they are masked off before the compare.
    if ((nID & 0xFFF0) == SC_CLOSE && m_trayMode) {
        ShowWindow(SW_HIDE); // the icon stays and brings it back
        return;
    }
    CPropertySheet::OnSysCommand(nID, lParam);
}

void CCoolPropertySheet::AddTrayIcon(HICON icon, UINT menuId)
{
    m_notifyData.hIcon = icon;
    m_trayMode = true;
    m_trayMenuId = menuId;
    // Without a window, OnInitDialog shows the icon later.
    if (m_hWnd != nullptr) {
        ShowNotifyIcon();
    }
}

void CCoolPropertySheet::ShowNotifyIcon()
{
    // Filled at each call, so a window made after AddTrayIcon gets its handle in.
    m_notifyData.cbSize = sizeof m_notifyData;
    m_notifyData.hWnd = m_hWnd;
    m_notifyData.uID = kTrayIconId;
    m_notifyData.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
    m_notifyData.uCallbackMessage = kTrayCallback;
    char caption[256] = {};
    ::GetWindowTextA(m_hWnd, caption, sizeof caption);
    // lstrcpynA counts the terminator, so kTooltipLength + 1 keeps 63 characters and the zero.
    lstrcpynA(m_notifyData.szTip, caption, kTooltipLength + 1);
    // An icon already shown takes the new picture and caption instead of a second one.
    NotifyShell(m_iconShown ? NIM_MODIFY : NIM_ADD, &m_notifyData);
    m_iconShown = true;
}

void CCoolPropertySheet::RemoveTrayIcon()
{
    // Tray mode is cleared even when no icon was shown, so OnInitDialog will not show one later.
    if (m_iconShown) {
        NotifyShell(NIM_DELETE, &m_notifyData);
        m_iconShown = false;
    }
    m_trayMode = false;
}

BOOL CCoolPropertySheet::NotifyShell(DWORD message, NOTIFYICONDATAA* data)
{
    return ::Shell_NotifyIconA(message, data);
}

LRESULT CCoolPropertySheet::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the icon id and lParam the mouse message the icon received.
    if (wParam != kTrayIconId) {
        return 0;
    }
    switch (static_cast<UINT>(lParam)) {
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
        // With kNoTrayMenu a right click does nothing.
        if (m_trayMenuId != kNoTrayMenu) {
            POINT cursor = {};
            ::GetCursorPos(&cursor);
            ShowTrayMenu(cursor);
        }
        break;
    case WM_LBUTTONDBLCLK:
        BringBackFromTray();
        break;
    default:
        break;
    }
    return 0;
}

void CCoolPropertySheet::BringBackFromTray()
{
    // Restored first, then made topmost for a moment so it rises above the active program's
    // windows; topmost is dropped again at the end.
    ShowWindow(SW_RESTORE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, kStayInPlace);
    const auto thread = static_cast<LPARAM>(::GetCurrentThreadId());
    // Posted, not sent, so they arrive through the queue after the restore; the thread id is the
    // lParam WM_ACTIVATEAPP carries.
    PostMessage(WM_NCACTIVATE, TRUE, 0);
    PostMessage(WM_ACTIVATEAPP, TRUE, thread);
    PostMessage(WM_NCACTIVATE, TRUE, 0);
    PostMessage(kActivateTopLevel, TRUE, thread);
    ::SetActiveWindow(m_hWnd);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, kStayInPlace);
}

void CCoolPropertySheet::ShowTrayMenu(POINT screen)
{
    CMenu menu;
    // Without the menu resource nothing is shown.
    if (!menu.LoadMenu(m_trayMenuId)) {
        return;
    }
    const CMenu* const popup = menu.GetSubMenu(0);
    if (popup != nullptr) {
        // The sheet is the owner, so the chosen command arrives as its WM_COMMAND; the loaded menu
        // is destroyed when menu leaves scope.
        popup->TrackPopupMenu(0, screen.x, screen.y, this);
    }
}
