/*
 * Keeps a map, for each thread, from Win32 menu handles to the CMenu objects that stand for them.
 * Attach records an object as the permanent holder of a handle, Detach removes that record, and
 * DestroyMenu detaches before destroying the menu; the destructor calls DestroyMenu too.
 * FromHandle returns the permanent object when there is one and otherwise makes a temporary object
 * owned by the map, which lives until DeleteTempMap runs on the same thread. Most other members
 * pass their arguments to the matching Win32 function on m_hMenu.
 */
#include "platform/mfc/Menu.h"

#include "platform/mfc/Wnd.h"

#include <memory>
#include <unordered_map>

namespace {

// The calling thread's menu objects by handle, as CWnd keeps its windows.
struct MenuMap {
    std::unordered_map<HMENU, CMenu*> permanent;
    std::unordered_map<HMENU, std::unique_ptr<CMenu>> temporary;

    // At thread exit each temporary loses its handle first, so its destructor's DestroyMenu
    // returns FALSE at once: the menu stays alive and the map being destroyed is never looked up.
    ~MenuMap()
    {
        for (auto& [hMenu, menu] : temporary) {
            menu->m_hMenu = nullptr;
        }
    }
    static MenuMap& ForThisThread()
    {
        // thread_local: a handle attached on one thread is not found from another, and gets a
        // separate temporary object there.
        thread_local MenuMap map;
        return map;
    }
};

} // namespace

CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandlePermanent(HMENU hMenu)
{
    const auto& permanent = MenuMap::ForThisThread().permanent;
    const auto found = permanent.find(hMenu);
    return found == permanent.end() ? nullptr : found->second;
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    // A null handle gives null and adds no map entry.
    if (hMenu == nullptr) {
        return nullptr;
    }
    if (CMenu* const menu = FromHandlePermanent(hMenu)) {
        return menu;
    }
    // operator[] adds an empty slot the first time; later calls for the same handle return the
    // same object until DeleteTempMap.
    auto& slot = MenuMap::ForThisThread().temporary[hMenu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = hMenu;
    }
    return slot.get();
}

void CMenu::DeleteTempMap()
{
    // Moved out first: a temporary object's destructor looks the map up again.
    auto temporary = std::move(MenuMap::ForThisThread().temporary);
    // A moved-from map is valid but not surely empty, so it is cleared before new temporaries can
    // be added.
    MenuMap::ForThisThread().temporary.clear();
    for (auto& [hMenu, menu] : temporary) {
        menu->m_hMenu = nullptr; // a temporary object never destroys the menu it stands for
    }
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // Refuses a null handle, an object that already holds a handle, and a handle another object
    // has already attached.
    if (hMenu == nullptr || m_hMenu != nullptr || FromHandlePermanent(hMenu) != nullptr) {
        return FALSE;
    }
    m_hMenu = hMenu;
    MenuMap::ForThisThread().permanent[hMenu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    const HMENU hMenu = m_hMenu;
    if (hMenu != nullptr) {
        auto& permanent = MenuMap::ForThisThread().permanent;
        const auto found = permanent.find(hMenu);
        // Only this object's own entry is erased, so detaching a temporary object leaves another
        // object's permanent entry alone.
        if (found != permanent.end() && found->second == this) {
            permanent.erase(found);
        }
    }
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == nullptr) {
        return FALSE;
    }
    // Detach runs first, so the object ends empty and unregistered even when ::DestroyMenu fails.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::CreateMenu()
{
    // The test comes first, so no menu is made for an object that already holds one; a failed
    // ::CreateMenu gives null, which Attach refuses.
    return m_hMenu == nullptr && Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return m_hMenu == nullptr && Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return m_hMenu == nullptr && Attach(::LoadMenu(::GetModuleHandle(nullptr), lpszResourceName));
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    // The result is the attached object for that submenu or a temporary one, which is deleted at
    // the next DeleteTempMap.
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos)
{
    return ::SetMenuDefaultItem(m_hMenu, uItem, static_cast<UINT>(fByPos));
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuItemCount() const
{
    return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    return ::GetMenuItemID(m_hMenu, nPos);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, std::string& rString, UINT nFlags) const
{
    rString.clear();
    // With a null buffer and size 0, GetMenuStringA returns the text length without the
    // terminator.
    const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (length <= 0) {
        return 0;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = ::GetMenuStringA(m_hMenu, nIDItem, text.data(), length + 1, nFlags);
    // E.g. "&Open": length 5, buffer 6, copied 5, so the string keeps 5 characters; a failed
    // second call leaves it empty.
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    rString = std::move(text);
    return static_cast<int>(rString.size());
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) const
{
    const HWND owner = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, owner, lpRect);
}
