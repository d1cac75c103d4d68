// CColorSetsDialog: the colour dialog's organizer ("Color Sets"). It lists the
// user's saved colour sets in the registry's order and renames or deletes them.
#pragma once

#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolColorSetStore.h"
#include "mixer/toolkit/CoolDialog.h"
#include "mixer/toolkit/CoolListCtrl.h"

#include <string>
#include <vector>

class CColorSetsDialog : public CCoolDialog {
    DECLARE_DYNAMIC(CColorSetsDialog)
public:
    static constexpr UINT kListId = 21867;
    static constexpr UINT kDeleteId = 21868;
    static constexpr UINT kRenameId = 21869;

    // dialogTemplate: the colour dialog's template (OK and Cancel); it must outlive
    // DoModal. The sets are those kept under root\path.
    CColorSetsDialog(LPCDLGTEMPLATE dialogTemplate, CWnd* pParentWnd, HKEY root = HKEY_CURRENT_USER,
                     LPCSTR path = CCoolColorSetStore::kCoolColorsPath);

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnRename();
    afx_msg void OnDelete();

    DECLARE_MESSAGE_MAP()

private:
    void CreateControls();
    void FillList();
    std::vector<std::string> SelectedNames() const;
    int Ask(const std::string& question, UINT type) const;

    LPCDLGTEMPLATE m_template;
    CCoolButton m_ok;
    CCoolButton m_cancel;
    CCoolListCtrl m_list;
    CCoolButton m_rename;
    CCoolButton m_delete;
    CCoolColorSetStore m_store;
};
