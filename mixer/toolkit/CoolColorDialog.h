// CCoolColorDialog: the dialog in which the user chooses the skin's five colours and
// its reflections. It offers nine built-in colour sets and the user's saved sets
// (kept in the registry), a swatch button per colour, a check box for reflections
// and demo controls that show every change at once. The two small dialogs it opens,
// the name dialog and the organizer, use its template.
//
// The opener reads the chosen set after OK with GetColorSet.
#pragma once

#include "mixer/toolkit/CoolBuiltInColorSets.h"
#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolColorButton.h"
#include "mixer/toolkit/CoolColorSet.h"
#include "mixer/toolkit/CoolColorSetStore.h"
#include "mixer/toolkit/CoolComboBox.h"
#include "mixer/toolkit/CoolDialog.h"
#include "mixer/toolkit/CoolSliderCtrl.h"
#include "mixer/toolkit/CoolStatic.h"

#include "platform/mfc/DialogTemplateBuilder.h"

#include <string>

class CCoolColorDialog : public CCoolDialog {
    DECLARE_DYNAMIC(CCoolColorDialog)
public:
    // The controls the dialog creates, in this order.
    static constexpr UINT kSettingsGroupId = 21862;
    static constexpr UINT kPresetListId = 21863;
    static constexpr UINT kSaveId = 21864;
    static constexpr UINT kOrganizeId = 21865;
    static constexpr UINT kFirstColourId = 21866; // one per CoolColorSet slot
    static constexpr UINT kReflectionsOffId = 21871;
    static constexpr UINT kDemoGroupId = 21872;
    static constexpr UINT kDemoButtonId = 21873;
    static constexpr UINT kDemoCheckId = 21874;
    static constexpr UINT kDemoStaticId = 21875;
    static constexpr UINT kDemoSliderId = 21876;
    // The preset list's item data of the first saved set.
    static constexpr int kFirstSavedItem = coolsets::kBuiltInCount;

    // The sets are those kept under root\path (tests keep theirs apart).
    explicit CCoolColorDialog(CWnd* pParentWnd = nullptr, HKEY root = HKEY_CURRENT_USER,
                              LPCSTR path = CCoolColorSetStore::kCoolColorsPath);

    // IDOK or IDCANCEL.
    INT_PTR DoModal() override;

    // Copies the set shown now (after OK: the chosen one) to destination; FALSE for none.
    BOOL GetColorSet(CoolColorSet* destination) const;
    const CoolColorSet& CurrentSet() const { return m_current; }
    // A built-in set (0 to 8) as the dialog built it.
    const CoolColorSet& BuiltInSet(int item) const { return m_builtIn[item]; }

    // The template of the dialog and its two small dialogs: a modal frame with
    // caption and system menu, Arial 11 points, OK and Cancel.
    static CDialogTemplateBuilder BuildTemplate();
    LPCDLGTEMPLATE Template() { return m_template.GetTemplate(); }

    // The draws behind "- Random -" (15 bits each); tests put theirs here. Null puts
    // the dialog's own generator back. Answers the one it replaces.
    static coolsets::RandomDraw SetRandomDraw(coolsets::RandomDraw draw);

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnPresetChanged();
    afx_msg void OnSave();
    afx_msg void OnOrganize();
    afx_msg void OnReflectionsOff();
    afx_msg void OnBackgroundPicked();
    afx_msg void OnTextPicked();
    afx_msg void OnStaticControlsPicked();
    afx_msg void OnPeakHighPicked();
    afx_msg void OnPeakLowPicked();

    DECLARE_MESSAGE_MAP()

private:
    void BuildBuiltInSets();
    void CreateControls();
    void CreateSettingsColumn();
    void CreateDemoColumn();
    void PlaceButtonsAndFit();
    void TakeStartingSet();

    void FillPresetList();
    void SelectSavedSet(const std::string& name);
    void SelectMatchingSet();
    std::string PresetText(int index) const;

    void ApplySet(const CoolColorSet& set);
    void ApplySystemColours();
    void OnColourPicked(int slot);
    void Preview();
    void ShowCurrentSet();
    HWND MainWindow() const;
    int Ask(const std::string& text, UINT type) const;

    CCoolButton m_ok;
    CCoolButton m_cancel;
    CCoolButton m_settingsGroup;
    CCoolComboBox m_presets;
    CCoolButton m_save;
    CCoolButton m_organize;
    CCoolColorButton m_colours[CoolColorSet::kSlotCount];
    CCoolButton m_reflectionsOff;
    CCoolButton m_demoGroup;
    CCoolButton m_demoButton;
    CCoolButton m_demoCheck;
    CCoolStatic m_demoStatic;
    CCoolSliderCtrl m_demoSlider;

    CCoolColorSetStore m_store;
    CDialogTemplateBuilder m_template;
    CoolColorSet m_current = {};
    CoolColorSet m_builtIn[coolsets::kBuiltInCount] = {};
};
