// The standard combo box control.
#pragma once

#include "platform/mfc/Wnd.h"

// Each member sends a CB_ message to the existing control and returns its answer as an int, which
// is CB_ERR on failure.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create(TEXT("COMBOBOX"), nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    // The answer is the new item's index. In a sorted combo box the string is placed in order, not
    // at the end.
    int AddString(LPCTSTR lpszString) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, Text(lpszString))); }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        // Unlike AddString, this never sorts; an index of -1 appends the string.
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszString)));
    }
    // On success the answer is the number of items left.
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        // The search starts after nIndexStart and wraps around, so -1 searches the whole list. The
        // answer is CB_ERR when no item matches the whole string.
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Text(lpszFind)));
    }
    int SelectString(int nStartAfter, LPCTSTR lpszString)
    {
        // The string is matched as a prefix of an item's text, and the first match becomes the
        // selection.
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszString)));
    }
    // Copies the item's text into lpszText, which must hold GetLBTextLen + 1 characters.
    int GetLBText(int nIndex, LPTSTR lpszText) const
    {
        // lpszText is an LPTSTR, so the control writes into the caller's buffer. GetLBTextLen
        // gives the size needed, less the terminator.
        return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
    }
    int GetLBTextLen(int nIndex) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex))); }
    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
    // Draws one item of an owner-drawn combo box; derived classes that draw their items supply it.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

private:
    // Passes the string pointer as the message's LPARAM.
    static LPARAM Text(LPCTSTR text) { return reinterpret_cast<LPARAM>(text); }
};
