// One page of a property sheet, from a dialog template resource.
#pragma once

#include "platform/mfc/Dialog.h"

#include <prsht.h>

class CPropertySheet;

class CPropertyPage : public CDialog {
    DECLARE_DYNAMIC(CPropertyPage)
public:
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);

    // Called as the page becomes the sheet's current one; FALSE keeps it from showing.
    virtual BOOL OnSetActive() { return TRUE; }
    // Called before another page takes its place or the sheet applies; FALSE keeps it.
    virtual BOOL OnKillActive() { return TRUE; }
    // Apply or OK: the page takes its settings over. FALSE keeps the sheet on this page.
    virtual BOOL OnApply();
    virtual BOOL OnQueryCancel() { return TRUE; }
    virtual void OnReset() { OnCancel(); }
    // A page never ends the sheet itself: these only take the values over or drop them.
    void OnOK() override {}
    void OnCancel() override {}

    // Marks the page changed (enables the sheet's Apply button) or unchanged.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }

    // The page's description handed to the sheet; lParam leads back to this object.
    PROPSHEETPAGE m_psp = {};

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    friend class CPropertySheet;
    static INT_PTR CALLBACK PageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption);

    CPropertySheet* m_pSheet = nullptr;
    BOOL m_bModified = FALSE;
    TCHAR m_caption[128] = {};
};
