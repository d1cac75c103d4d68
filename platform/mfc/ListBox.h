// The standard list box control.
#pragma once

#include "platform/mfc/Wnd.h"

// Each operation sends one LB_ message and casts the control's answer, which is LB_ERR (-1) for
// most failures.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        // Makes a window of the system LISTBOX class with no caption.
        return CWnd::Create(TEXT("LISTBOX"), nullptr, dwStyle, rect, pParentWnd, nID);
    }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    // LB_ERR when nothing is selected, and in a multiple-selection list box.
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // nSelect -1 clears the selection.
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    // Answers the index where the string landed, which is not the end when the list box sorts;
    // LB_ERR or LB_ERRSPACE on failure.
    int AddString(LPCTSTR lpszItem) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, Text(lpszItem))); }
    int InsertString(int nIndex, LPCTSTR lpszItem)
    {
        // nIndex -1 appends at the end; unlike AddString, the list is never sorted here.
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszItem)));
    }
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        // The search is case-insensitive, starts after nIndexStart and wraps to the top; -1
        // searches the whole list, and LB_ERR means no match.
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Text(lpszFind)));
    }
    // Copies the item's text into lpszBuffer, which must hold GetTextLen + 1 characters.
    int GetText(int nIndex, LPTSTR lpszBuffer) const
    {
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
    }
    int GetTextLen(int nIndex) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex))); }
    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int nIndex) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex))); }

private:
    // Puts the string pointer in the LPARAM that the string messages expect.
    static LPARAM Text(LPCTSTR text) { return reinterpret_cast<LPARAM>(text); }
};
