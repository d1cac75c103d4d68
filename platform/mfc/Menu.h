// A menu handle with MFC's operations. An object owns the menu it loaded, created or
// attached and destroys it with itself; FromHandle and GetSubMenu give temporary
// objects that never destroy their menu and live until the thread's next idle time
// (or DeleteTempMap), as MFC's do.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    static CMenu* FromHandle(HMENU hMenu);
    static CMenu* FromHandlePermanent(HMENU hMenu);
    static void DeleteTempMap();

    // Each fails when the object already holds a menu.
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(LPCTSTR lpszResourceName);
    BOOL LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCE(nIDResource)); }
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    BOOL DestroyMenu();

    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    // nIDNewItem is a command id, or the HMENU of a pop-up with MF_POPUP.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);

    // The pop-up at a position, as a temporary object; nullptr for a command item.
    CMenu* GetSubMenu(int nPos) const;
    // The previous state (MF_CHECKED or MF_UNCHECKED), or 0xFFFFFFFF for no such item.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    // The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED), or 0xFFFFFFFF.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuItemCount() const;
    // The command id at a position; 0xFFFFFFFF for a pop-up, 0 for a separator.
    UINT GetMenuItemID(int nPos) const;
    // The text of an item (by command or by position per nFlags); its length, 0 when none.
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, std::string& rString, UINT nFlags) const;

    // Shows the menu as a pop-up at a screen point; its commands go to pWnd. Without
    // TPM_RETURNCMD the result tells whether it was shown, with it the chosen command.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr) const;

    HMENU m_hMenu = nullptr;
};
