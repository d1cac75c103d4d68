// The common tab control as a window class.
#pragma once

#include "platform/mfc/Wnd.h"

#include <commctrl.h>

// Each member maps onto one TabCtrl_ macro over m_hWnd, so the window must exist before any call.
class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
    }
    LONG InsertItem(int nItem, LPCTSTR lpszItem)
    {
        // Only the text is set (TCIF_TEXT), so the tab has no image and no lParam.
        TCITEM item = {};
        item.mask = TCIF_TEXT;
        // The const_cast exists only because TCITEM's pszText is not const.
        item.pszText = const_cast<LPTSTR>(lpszItem);
        // Returns the new tab's index, or -1 when the insert fails.
        return static_cast<LONG>(TabCtrl_InsertItem(m_hWnd, nItem, &item));
    }
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const { return TabCtrl_GetItem(m_hWnd, nItem, pTabCtrlItem); }
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) { return TabCtrl_SetItem(m_hWnd, nItem, pTabCtrlItem); }
    BOOL DeleteItem(int nItem) { return TabCtrl_DeleteItem(m_hWnd, nItem); }
    BOOL DeleteAllItems() { return TabCtrl_DeleteAllItems(m_hWnd); }
    int GetItemCount() const { return TabCtrl_GetItemCount(m_hWnd); }
    int GetCurSel() const { return TabCtrl_GetCurSel(m_hWnd); }
    // Returns the previously selected index, or -1 when there was none.
    int SetCurSel(int nItem) { return TabCtrl_SetCurSel(m_hWnd, nItem); }
    BOOL GetItemRect(int nItem, LPRECT lpRect) const { return TabCtrl_GetItemRect(m_hWnd, nItem, lpRect); }
    // The display area for a window rectangle (bLarger FALSE), or the reverse.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) { TabCtrl_AdjustRect(m_hWnd, bLarger, lpRect); }
    // Returns the index of the tab under the point, or -1 when no tab is there.
    int HitTest(TCHITTESTINFO* pHitTestInfo) const { return TabCtrl_HitTest(m_hWnd, pHitTestInfo); }
};
