// The control classes attached to a dialog's controls, reading and setting their state.
#include <gtest/gtest.h>

#include "TestResources.h"
#include "platform/mfc/Afx.h"

#include <string>

namespace {

class Controls : public ::testing::Test {
protected:
    // The tab and trackbar classes must be registered before the dialog's template creates those
    // controls.
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        // The dialog is modeless and built from the IDD_CONTROLS resource. A failure here stops
        // the test before its body runs.
        ASSERT_TRUE(dialog.Create(IDD_CONTROLS));
    }
    void TearDown() override { dialog.DestroyWindow(); }

    CDialog dialog;
};

TEST_F(Controls, AttachedClassesReadAndSetTheirControlsState)
{
    // Each object becomes the permanent owner of an existing control by subclassing it, then works
    // through that control's messages.
    CButton check;
    CStatic label;
    CSliderCtrl slider;
    ASSERT_TRUE(check.SubclassDlgItem(IDC_CHECK, &dialog));
    ASSERT_TRUE(label.SubclassDlgItem(IDC_LABEL, &dialog));
    ASSERT_TRUE(slider.SubclassDlgItem(IDC_SLIDER, &dialog));

    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(dialog, IDC_CHECK), BST_CHECKED);
    // The mask keeps only the button type held in the low four bits of the style.
    EXPECT_EQ(check.GetButtonStyle() & 0x0F, static_cast<UINT>(BS_AUTOCHECKBOX));

    label.SetWindowText(TEXT("Master"));
    char text[32] = {};
    ::GetDlgItemTextA(dialog, IDC_LABEL, text, sizeof text);
    EXPECT_STREQ(text, "Master");

    slider.SetRange(0, 96);
    slider.SetPos(40);
    slider.SetPageSize(8);
    EXPECT_EQ(slider.GetRangeMin(), 0);
    EXPECT_EQ(slider.GetRangeMax(), 96);
    EXPECT_EQ(slider.GetPos(), 40);
    EXPECT_EQ(slider.GetPageSize(), 8);
    slider.SetPos(200);
    EXPECT_EQ(slider.GetPos(), 96) << "the control clamps to its range";
}

TEST_F(Controls, ListsKeepTextsDataAndSelection)
{
    CComboBox combo;
    CListBox list;
    ASSERT_TRUE(combo.SubclassDlgItem(IDC_COMBO, &dialog));
    ASSERT_TRUE(list.SubclassDlgItem(IDC_LIST, &dialog));

    EXPECT_EQ(combo.AddString(TEXT("44100")), 0);
    EXPECT_EQ(combo.AddString(TEXT("48000")), 1);
    // Inserting at 0 shifts the earlier items, so 44100 moves to index 1 and 48000 to index 2.
    EXPECT_EQ(combo.InsertString(0, TEXT("32000")), 0);
    combo.SetItemData(2, 48000);
    EXPECT_EQ(combo.GetCount(), 3);
    // Nothing is selected until SetCurSel is called.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 48000u);
    // Sized to the text's length; the string's own terminator slot takes the trailing NUL the
    // control writes.
    std::string item(static_cast<size_t>(combo.GetLBTextLen(1)), '\0');
    combo.GetLBText(1, item.data());
    EXPECT_EQ(item, "44100");
    EXPECT_EQ(combo.FindStringExact(-1, TEXT("48000")), 2);
    // An index past the three items is refused with CB_ERR.
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);

    list.AddString(TEXT("Dark"));
    list.AddString(TEXT("Ice"));
    list.SetItemData(1, 7);
    EXPECT_EQ(list.SetCurSel(1), 1);
    EXPECT_EQ(list.GetItemData(list.GetCurSel()), 7u);
    std::string name(static_cast<size_t>(list.GetTextLen(0)), '\0');
    list.GetText(0, name.data());
    EXPECT_EQ(name, "Dark");
    // DeleteString returns the number of items left.
    EXPECT_EQ(list.DeleteString(0), 1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(Controls, EditAndTabControlsKeepTheirState)
{
    CEdit edit;
    CTabCtrl tabs;
    ASSERT_TRUE(edit.SubclassDlgItem(IDC_EDIT, &dialog));
    ASSERT_TRUE(tabs.SubclassDlgItem(IDC_TABS, &dialog));

    edit.SetLimitText(8);
    EXPECT_EQ(edit.GetLimitText(), 8u);
    edit.SetWindowText(TEXT("Studio"));
    // Selects the first four characters, so replacing them with Rad turns Studio into Radio.
    edit.SetSel(0, 4);
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
    edit.ReplaceSel(TEXT("Rad"));
    char text[16] = {};
    edit.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "Radio");

    EXPECT_EQ(tabs.InsertItem(0, TEXT("Volume")), 0);
    EXPECT_EQ(tabs.InsertItem(1, TEXT("Input")), 1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    tabs.SetCurSel(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    RECT item = {};
    // The first tab has a laid-out rectangle of positive width.
    EXPECT_TRUE(tabs.GetItemRect(0, &item));
    EXPECT_GT(item.right, item.left);
    EXPECT_TRUE(tabs.DeleteItem(0));
    EXPECT_EQ(tabs.GetItemCount(), 1);
}

TEST_F(Controls, AControlCreatedByItsClassBelongsToItsObject)
{
    CSliderCtrl slider;
    // A window created by its class is attached during creation, so GetDlgItem returns this object
    // rather than a temporary.
    ASSERT_TRUE(slider.Create(WS_VISIBLE | TBS_HORZ, RECT{10, 10, 150, 40}, &dialog, 2001));
    EXPECT_EQ(CWnd::FromHandlePermanent(slider), &slider);
    EXPECT_EQ(dialog.GetDlgItem(2001), &slider);
    slider.SetRange(-10, 10);
    slider.SetPos(-4);
    EXPECT_EQ(slider.GetPos(), -4);
    CButton second;
    EXPECT_FALSE(second.SubclassDlgItem(2001, &dialog)) << "one object per window";
    // No control has ID 2999, so subclassing fails before any attach.
    EXPECT_FALSE(second.SubclassDlgItem(2999, &dialog));
}

} // namespace
