// A property sheet over comctl32's: pages, modal or modeless, apply and tab changes.
#pragma once

#include "platform/mfc/PropertyPage.h"
#include "platform/mfc/TabCtrl.h"

#include <vector>

class CPropertySheet : public CWnd {
    DECLARE_DYNAMIC(CPropertySheet)
public:
    CPropertySheet() = default;
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // The sheet does not own its pages. Added while the sheet is shown, a page appears at once.
    void AddPage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(const CPropertyPage* pPage) const;

    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    // The sheet's tab row; null while the sheet has no window.
    CTabCtrl* GetTabControl() const;

    // IDOK when OK ended the sheet, IDCANCEL otherwise, -1 when it could not be shown.
    virtual INT_PTR DoModal();
    // Modeless: the sheet stays until DestroyWindow (OK and Cancel only hide its pages).
    virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = static_cast<DWORD>(-1), DWORD dwExStyle = 0);
    void EndDialog(int nEndID);
    // Called once the sheet and its first page exist.
    virtual BOOL OnInitDialog() { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    PROPSHEETHEADER m_psh = {};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPropertyPage;
    static int CALLBACK SheetCallback(HWND hWnd, UINT message, LPARAM lParam);
    void BuildHeader(bool modeless, DWORD dwStyle, DWORD dwExStyle);
    void NoteEnd(UINT message, WPARAM wParam);
    // Every page has its template, and there is at least one page.
    bool PagesUsable() const;

    std::vector<CPropertyPage*> m_pages;
    std::vector<PROPSHEETPAGE> m_pageSheets;
    CWnd* m_pParentWnd = nullptr;
    TCHAR m_caption[128] = {};
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    INT_PTR m_nModalResult = IDCANCEL;
    bool m_bShown = false;
    mutable CTabCtrl m_tabCtrl;
};
