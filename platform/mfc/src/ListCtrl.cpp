/*
 * Thin wrappers around a list-view control, each filling an LVCOLUMN or LVITEM and sending the
 * matching message. The column width and subitem are sent only when they are not -1. Item text is
 * read back through a buffer that grows until the text fits.
 */
#include "platform/mfc/ListCtrl.h"

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.fmt = nFormat;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    // -1 leaves the width out of the mask, so the control picks it.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    // Gives the new column's index, or -1 on failure.
    return ListView_InsertColumn(m_hWnd, nCol, &column);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    LVITEM item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item = {};
    // LVM_SETITEMTEXT takes the item index in wParam, so iItem and mask stay unused.
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM item = {};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    // cchTextMax counts characters, including the terminating null.
    item.cchTextMax = nLen;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control does not say how long a text is: grow the buffer until it is not filled.
    std::string text(64, '\0');
    for (;;) {
        const int length = GetItemText(nItem, nSubItem, text.data(), static_cast<int>(text.size()));
        // A returned length below size-1 means the text fit. For a 100-character text, the first
        // call fills 63 of 64 characters, so the buffer grows to 128; the second call returns 100,
        // which is below 127, and the string is cut to 100.
        if (length < static_cast<int>(text.size()) - 1) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // The value travels in the item's lParam.
    item.lParam = static_cast<LPARAM>(dwData);
    return ListView_SetItem(m_hWnd, &item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // Gives 0 both on failure and for a stored zero.
    return ListView_GetItem(m_hWnd, &item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item = {};
    // Only the state bits in nMask change; an nItem of -1 applies them to every item.
    item.stateMask = nMask;
    item.state = nState;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
