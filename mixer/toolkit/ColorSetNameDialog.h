// CColorSetNameDialog: the colour dialog's "Save as" dialog, which asks for the name
// a colour set is saved or renamed under. It shows the given name ("New" when empty)
// selected in its edit field; OK is offered only while the name is not empty.
#pragma once

#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolDialog.h"
#include "mixer/toolkit/CoolEdit.h"

#include <string>

class CColorSetNameDialog : public CCoolDialog {
    DECLARE_DYNAMIC(CColorSetNameDialog)
public:
    static constexpr UINT kNameEditId = 21862;

    // dialogTemplate: the colour dialog's template (OK and Cancel); it must outlive DoModal.
    CColorSetNameDialog(LPCDLGTEMPLATE dialogTemplate, CWnd* pParentWnd, std::string name = {});

    // The name the user confirmed with OK (or the one given).
    const std::string& Name() const { return m_name; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnNameChanged();

    DECLARE_MESSAGE_MAP()

private:
    std::string EditText() const;

    CCoolButton m_ok;
    CCoolButton m_cancel;
    CCoolEdit m_edit;
    std::string m_name;
};
