// The common list view control (SysListView32).
#pragma once

#include "platform/mfc/Wnd.h"

#include <commctrl.h>

#include <string>

// Most operations wrap a single ListView_ macro or message sent to m_hWnd and answer what the
// control returns.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)

public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // Makes a window of the WC_LISTVIEW class with no caption.
        return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
    }

    // nWidth -1 leaves the width to the control; nSubItem -1 means the column's own index.
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    // Columns after nCol move down one index.
    BOOL DeleteColumn(int nCol) { return ListView_DeleteColumn(m_hWnd, nCol); }
    // cx may be LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER instead of a pixel width in report
    // view.
    BOOL SetColumnWidth(int nCol, int cx) { return ListView_SetColumnWidth(m_hWnd, nCol, cx); }
    int GetColumnWidth(int nCol) const { return ListView_GetColumnWidth(m_hWnd, nCol); }

    // Answers the new item's index, which can differ from pItem->iItem when the view sorts, or -1
    // on failure.
    int InsertItem(const LVITEM* pItem) { return ListView_InsertItem(m_hWnd, pItem); }
    int InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    std::string GetItemText(int nItem, int nSubItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    // Items after nItem move down one index, so deleting while walking forward skips an item.
    BOOL DeleteItem(int nItem) { return ListView_DeleteItem(m_hWnd, nItem); }
    BOOL DeleteAllItems() { return ListView_DeleteAllItems(m_hWnd); }
    int GetItemCount() const { return ListView_GetItemCount(m_hWnd); }

    // The next item after nItem (-1: from the start) with the LVNI_ flags, or -1.
    int GetNextItem(int nItem, int nFlags) const { return ListView_GetNextItem(m_hWnd, nItem, nFlags); }
    // -1 when no selection mark is set.
    int GetSelectionMark() const { return ListView_GetSelectionMark(m_hWnd); }
    int SetSelectionMark(int iIndex) { return ListView_SetSelectionMark(m_hWnd, iIndex); }
    UINT GetSelectedCount() const { return ListView_GetSelectedCount(m_hWnd); }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // Only the state bits in nMask come back, e.g. nMask LVIS_SELECTED answers LVIS_SELECTED or 0.
    UINT GetItemState(int nItem, UINT nMask) const { return ListView_GetItemState(m_hWnd, nItem, nMask); }
    // With bPartialOK TRUE, an item already partly in view counts as visible and the view does not
    // scroll.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return ListView_EnsureVisible(m_hWnd, nItem, bPartialOK); }
    // The index of the first match after nStart (-1: from the start), or -1.
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const { return ListView_FindItem(m_hWnd, nStart, pFindInfo); }
    // nCode is LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL or LVIR_SELECTBOUNDS.
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
    {
        // nCode goes into the rectangle's left member before the call, so lpRect must not be null.
        return ListView_GetItemRect(m_hWnd, nItem, lpRect, static_cast<int>(nCode));
    }
    // The first visible item in list or report view; icon views answer 0.
    int GetTopIndex() const { return ListView_GetTopIndex(m_hWnd); }
    // Counts the fully visible items in list or report view; in icon views it is the total item
    // count.
    int GetCountPerPage() const { return ListView_GetCountPerPage(m_hWnd); }

    COLORREF GetBkColor() const { return ListView_GetBkColor(m_hWnd); }
    // CLR_NONE leaves the background unpainted.
    BOOL SetBkColor(COLORREF cr) { return ListView_SetBkColor(m_hWnd, cr); }
    COLORREF GetTextColor() const { return ListView_GetTextColor(m_hWnd); }
    BOOL SetTextColor(COLORREF cr) { return ListView_SetTextColor(m_hWnd, cr); }
    COLORREF GetTextBkColor() const { return ListView_GetTextBkColor(m_hWnd); }
    // The colour behind item text, which may differ from the control's background.
    BOOL SetTextBkColor(COLORREF cr) { return ListView_SetTextBkColor(m_hWnd, cr); }
    // The previous extended style.
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        // wParam 0 is an empty mask, so every extended style bit is replaced by dwNewStyle; to add
        // one bit, OR it with GetExtendedStyle first.
        return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
    }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
};
