// CMixerPropertySheet: the base of the mixer's main window, a skinned property
// sheet that carries the mixer model its pages bind to. Its first show turns the
// sheet into a plain tool window: no standard buttons, the program's icon, a
// "Minimize" entry in the window menu of a modal sheet, and the height of the
// missing button row taken off.
#pragma once

#include "mixer/toolkit/CoolPropertySheet.h"

namespace krv5model {
class CMixerModel;
}

class CMixerPropertySheet : public CCoolPropertySheet {
    DECLARE_DYNAMIC(CMixerPropertySheet)
public:
    static constexpr UINT kIconId = 128;
    // The button row the sheet no longer shows.
    static constexpr int kButtonRowHeight = 20;

    CMixerPropertySheet() = default;
    ~CMixerPropertySheet() override = default;

    using CCoolPropertySheet::Construct;
    // The framework's construction, the model (not owned), then CreatePages.
    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage,
                   krv5model::CMixerModel* model);

    krv5model::CMixerModel* Model() const { return m_model; }

    BOOL OnInitDialog() override;

protected:
    // The derived sheet adds its pages here.
    virtual void CreatePages() = 0;

private:
    bool IsModeless() const { return (m_psh.dwFlags & PSH_MODELESS) != 0; }
    void AddMinimizeEntry();
    void SetProgramIcon();
    void DestroyStandardButtons();
    void FitHeightToMissingButtons();
    void CentreWindow();

    krv5model::CMixerModel* m_model = nullptr;
};
