// A page's controls take the texts that carry their control ids; the others keep the
// captions of their template.
#include <gtest/gtest.h>

#include "LocaleGuard.h"
#include "mixer/app/LanguageTable.h"
#include "mixer/resources/Resource.h"
#include "platform/mfc/Afx.h"

#include <string>

namespace {

using Box = CDialogTemplateBuilder::Box;

// Reads a window's caption through the ANSI call into a zeroed 256-byte buffer, so a longer
// caption comes back cut at 255 characters and a failed read yields the empty string.
std::string TextOf(HWND hWnd)
{
    char text[256] = {};
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

constexpr WORD kVolumeStrip = 1001; // an id without a text
// Given below to a button created inside the group box, so that window is a grandchild of the
// dialog and not one of its direct children.
constexpr WORD kNestedButton = 1080;

TEST(LocalizeDialog, ChildrenWithATextTakeItAndTheOthersKeepTheirCaptions)
{
    // Puts back the thread and C runtime locales when the test ends, so any locale change made by
    // the table's language calls stays out of later tests in the process.
    const LocaleGuard restore;
    // The dialog's own caption "Digital" is checked at the end to be left as it is.
    CDialogTemplateBuilder builder(WS_POPUP | WS_CAPTION, {0, 0, 200, 120}, "Digital");
    builder.SetFont(8, "MS Shell Dlg");
    const DWORD child = WS_CHILD | WS_VISIBLE;
    ASSERT_TRUE(builder.AddItem(CDialogTemplateBuilder::Button, IDC_MASTER_CLOCK_GROUP, child | BS_GROUPBOX,
                                {5, 5, 190, 40}, "Master Clock (template)"));
    ASSERT_TRUE(builder.AddItem(CDialogTemplateBuilder::Button, IDC_CLOCK_INTERNAL, child | BS_AUTORADIOBUTTON,
                                {10, 15, 80, 10}, "Internal (template)"));
    ASSERT_TRUE(builder.AddItem(CDialogTemplateBuilder::Button, IDC_DIGIN_MONITOR, child | BS_AUTOCHECKBOX,
                                {10, 50, 80, 10}, "DigIN (template)"));
    ASSERT_TRUE(builder.AddItem(CDialogTemplateBuilder::Static, kVolumeStrip, child, {10, 65, 80, 10}, "IP Voice"));
    // 0xFFFF is the WORD form of -1, the id usually given to controls no code addresses; its
    // caption must survive localization.
    ASSERT_TRUE(builder.AddItem(CDialogTemplateBuilder::Button, 0xFFFF, child, {10, 80, 80, 10}, "ASIO"));

    CDialog dialog;
    // CreateIndirect builds a modeless dialog from the in-memory template, so every control exists
    // before LocalizeDialog walks the children.
    ASSERT_TRUE(dialog.CreateIndirect(builder.GetTemplate()));
    // A grandchild with a text id: only direct children are localized.
    const HWND nested = ::CreateWindowExA(0, "BUTTON", "Save (nested)", WS_CHILD, 0, 0, 10, 10,
                                          ::GetDlgItem(dialog, IDC_MASTER_CLOCK_GROUP),
                                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kNestedButton)), nullptr,
                                          nullptr);
    ASSERT_NE(nested, nullptr);

    // 1031 is the German LCID; the expected texts below belong to that language.
    CLanguageTable table(1031);
    table.LocalizeDialog(&dialog);
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, IDC_MASTER_CLOCK_GROUP)), "Master Clock");
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, IDC_CLOCK_INTERNAL)), "Intern");
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, IDC_DIGIN_MONITOR)), "DigIN Monitor");
    // kVolumeStrip has no text in the table, so its template caption stays.
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, kVolumeStrip)), "IP Voice");
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, 0xFFFF)), "ASIO");
    EXPECT_EQ(TextOf(nested), "Save (nested)");
    EXPECT_EQ(TextOf(dialog), "Digital") << "the window itself is no child";

    // A second language replaces the first.
    ASSERT_TRUE(table.SetLanguage(1036));
    // 1036 is the French LCID; the second pass overwrites the German texts the first pass wrote.
    table.LocalizeDialog(&dialog);
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, IDC_CLOCK_INTERNAL)), "Interne");

    table.LocalizeDialog(nullptr); // nothing to do, and no fault
    // Destroys the modeless dialog's window before the CDialog object leaves scope.
    dialog.DestroyWindow();
}

} // namespace
