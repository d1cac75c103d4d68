// CCoolPropertySheet: the framework's property sheet as a skinned container. It
// paints its client area from one cached background, replaces the tab row and the
// standard buttons by skinned ones, passes its scheme on to its pages and their
// controls, and can live in the notification area with an icon and a pop-up menu.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolOwnedScheme.h"
#include "mixer/toolkit/CoolTabCtrl.h"

#include "platform/mfc/PropertySheet.h"

#include <windows.h>

#include <shellapi.h>

class CCoolPropertyPage;

class CCoolPropertySheet : public CPropertySheet {
    DECLARE_DYNAMIC(CCoolPropertySheet)
public:
    static constexpr UINT kTabControlId = 12320;
    static constexpr UINT kTrayIconId = 1;
    static constexpr UINT kTrayCallback = 1300;
    static constexpr UINT kNoTrayMenu = 0xFFFF;
    // The notification area shows this many characters of the caption.
    static constexpr int kTooltipLength = 63;

    CCoolPropertySheet() = default;
    explicit CCoolPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CCoolPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CCoolPropertySheet() override;
    CCoolPropertySheet(const CCoolPropertySheet&) = delete;
    CCoolPropertySheet& operator=(const CCoolPropertySheet&) = delete;

    // Skins the tab row and the buttons, passes the scheme on and shows the icon
    // when tray mode was asked for before the window existed.
    BOOL OnInitDialog() override;

    // Shows the icon (now, or when the window is made); menuId names the menu
    // resource whose first pop-up the icon offers (kNoTrayMenu: none).
    void AddTrayIcon(HICON icon, UINT menuId = kNoTrayMenu);
    void RemoveTrayIcon();
    bool IsInTray() const { return m_trayMode; }
    const NOTIFYICONDATAA& NotifyIconData() const { return m_notifyData; }

    // RefreshPage of every skinned page that has a window, in page order.
    void RefreshPages();
    // To the pages first (their light point seen from each page), then to the
    // sheet's own children, the pages' windows among them.
    void PassSchemeOn();

    CCoolColorScheme& Scheme() { return m_scheme; }
    const CCoolColorScheme& Scheme() const { return m_scheme; }

    // The scheme's hooks.
    void OnSchemeChanged();
    BOOL SchemeBackgroundBitmap(CCoolBitmap** out);
    BOOL SchemeBackgroundRect(RECT* out);

protected:
    // The tray menu's first pop-up at a screen point; its commands come to the sheet.
    virtual void ShowTrayMenu(POINT screen);
    // The shell's notification-icon call (NIM_ADD, NIM_MODIFY, NIM_DELETE).
    virtual BOOL NotifyShell(DWORD message, NOTIFYICONDATAA* data);

    bool IsWizard() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    static constexpr int kButtonCount = 7;

    // A change of the scheme by message: stored, then passed on the sheet's way.
    bool AnswerSchemeChange(UINT message, WPARAM wParam, LPARAM lParam);
    void PassSchemeToPage(CCoolPropertyPage& page);
    void ReplaceButtons();
    void ReplaceButton(CCoolButton& button, UINT id);
    void ShowNotifyIcon();
    void BringBackFromTray();

    CCoolOwnedScheme<CCoolPropertySheet> m_scheme{*this};
    CCoolTabCtrl m_tabs;
    // OK, Cancel, Apply, Help, then the wizard's Next, Back and Finish.
    CCoolButton m_buttons[kButtonCount];
    CCoolBitmap m_background;
    bool m_trayMode = false;
    bool m_iconShown = false;
    UINT m_trayMenuId = kNoTrayMenu;
    NOTIFYICONDATAA m_notifyData = {};
};
