// Dialogs from templates written in memory: what the dialog manager makes of the
// builder's bytes, and the modal and modeless paths that take such a template.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <string>

namespace {

using Box = CDialogTemplateBuilder::Box;

std::string ClassOf(HWND hWnd)
{
    // Fixed buffers cut off longer names and texts; the sample's names and texts fit.
    char name[64] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hWnd)
{
    char text[128] = {};
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

// Items whose texts have odd and even lengths, so each later item starts after padding
// of both kinds; one named class among the atoms.
struct ItemCase {
    CDialogTemplateBuilder::ClassAtom atom; // ignored when className is set
    // When not null, this name is used in place of the atom, as for the list view.
    const char* className;
    WORD id;
    DWORD style;
    Box box;
    const char* text;
    // What GetClassName reports for the created control.
    const char* expectedClass;
};
const ItemCase kItems[] = {
    {CDialogTemplateBuilder::Static, nullptr, 201, SS_LEFT, {7, 7, 60, 10}, "Name", "Static"},
    {CDialogTemplateBuilder::Edit, nullptr, 202, ES_AUTOHSCROLL | WS_BORDER, {70, 6, 80, 12}, "", "Edit"},
    {CDialogTemplateBuilder::Button, nullptr, 203, BS_AUTOCHECKBOX, {7, 22, 60, 10}, "Mute", "Button"},
    {CDialogTemplateBuilder::Static, "SysListView32", 204, LVS_REPORT | WS_BORDER, {7, 36, 143, 40}, "", "SysListView32"},
    {CDialogTemplateBuilder::Button, nullptr, IDOK, BS_DEFPUSHBUTTON, {7, 80, 50, 14}, "OK", "Button"},
    {CDialogTemplateBuilder::Button, nullptr, IDCANCEL, BS_PUSHBUTTON, {100, 80, 50, 14}, "Cancel", "Button"},
};

CDialogTemplateBuilder MakeSampleTemplate()
{
    CDialogTemplateBuilder builder(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, {0, 0, 160, 100},
                                   "Color Settings");
    builder.SetFont(11, "Arial");
    for (const ItemCase& item : kItems) {
        // Every item gets WS_CHILD and WS_VISIBLE on top of its own style.
        const DWORD style = item.style | WS_CHILD | WS_VISIBLE;
        const bool added = item.className != nullptr
                               ? builder.AddItem(item.className, item.id, style, item.box, item.text)
                               : builder.AddItem(item.atom, item.id, style, item.box, item.text);
        EXPECT_TRUE(added);
    }
    return builder;
}

class CommonControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list view class must exist before a template naming SysListView32 is used to create
        // a dialog.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
        ::InitCommonControlsEx(&controls);
    }
};

using DialogIndirect = CommonControls;

TEST_F(DialogIndirect, AModelessDialogShowsTheTemplatesCaptionFontAndItems)
{
    CDialogTemplateBuilder builder = MakeSampleTemplate();
    // Dialog templates must start on a DWORD boundary, so the builder's buffer is checked first.
    ASSERT_EQ(reinterpret_cast<UINT_PTR>(builder.GetTemplate()) % sizeof(DWORD), 0u);
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(builder.GetTemplate()));
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog), &dialog);
    EXPECT_EQ(TextOf(dialog), "Color Settings");

    LOGFONTA font = {};
    ::GetObjectA(reinterpret_cast<HFONT>(dialog.SendMessage(WM_GETFONT)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, "Arial");

    for (const ItemCase& item : kItems) {
        SCOPED_TRACE(item.id);
        CWnd* const child = dialog.GetDlgItem(item.id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(ClassOf(*child), item.expectedClass);
        EXPECT_EQ(TextOf(*child), item.text);
        // Only the low word is compared, which holds the control's own style bits.
        EXPECT_EQ(::GetWindowLong(*child, GWL_STYLE) & 0xFFFF, static_cast<LONG>(item.style & 0xFFFF));
        // The item's box in dialog units, as the dialog manager converts it: place and
        // size each on their own.
        RECT expected = {item.box.x, item.box.y, item.box.cx, item.box.cy};
        ::MapDialogRect(dialog, &expected);
        RECT placed = {};
        ::GetWindowRect(*child, &placed);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, expected.left);
        EXPECT_EQ(placed.top, expected.top);
        EXPECT_EQ(placed.right - placed.left, expected.right);
        EXPECT_EQ(placed.bottom - placed.top, expected.bottom);
    }
    EXPECT_TRUE(dialog.DestroyWindow());
    // Destruction ran the WM_NCDESTROY path, which detaches the object.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// Posts a command from OnInitDialog, so the modal loop ends the dialog by itself.
class ScriptedDialog : public CDialog {
public:
    explicit ScriptedDialog(WPARAM command) : command_(command) {}

    HWND owner = nullptr;
    std::string nameText;
    bool applied = false;

protected:
    BOOL OnInitDialog() override
    {
        // Read during init so the test can check the owner and the first item's text after the
        // dialog is gone.
        owner = ::GetWindow(m_hWnd, GW_OWNER);
        nameText = TextOf(::GetDlgItem(m_hWnd, 201));
        // Posted rather than sent, so it arrives once the modal loop is running.
        PostMessage(WM_COMMAND, command_, 0);
        return TRUE;
    }
    afx_msg void OnApply()
    {
        applied = true;
        // The value 77 lets the test tell this path apart from IDOK and IDCANCEL.
        EndDialog(77);
    }
    DECLARE_MESSAGE_MAP()

private:
    WPARAM command_;
};

// 203 is the check box in kItems, so a BN_CLICKED from it reaches OnApply.
BEGIN_MESSAGE_MAP(ScriptedDialog, CDialog)
    ON_BN_CLICKED(203, OnApply)
END_MESSAGE_MAP()

TEST_F(DialogIndirect, AModalDialogFromMemoryEndsWithItsResultAndItsOwner)
{
    CDialogTemplateBuilder builder = MakeSampleTemplate();
    CDialog owner;
    ASSERT_TRUE(owner.CreateIndirect(builder.GetTemplate()));
    struct Case {
        WPARAM command;
        INT_PTR result;
    };
    // IDOK and IDCANCEL have no entry in ScriptedDialog's map, so they are expected to end the
    // dialog through CDialog with their own IDs.
    const Case cases[] = {
        {MAKEWPARAM(203, BN_CLICKED), 77},
        {MAKEWPARAM(IDOK, BN_CLICKED), IDOK},
        {MAKEWPARAM(IDCANCEL, BN_CLICKED), IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // A fresh object each round, built from the same template, which can be used again.
        ScriptedDialog dialog(c.command);
        ASSERT_TRUE(dialog.InitModalIndirect(builder.GetTemplate(), &owner));
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.owner, owner.m_hWnd);
        EXPECT_EQ(dialog.nameText, "Name");
        EXPECT_EQ(dialog.applied, c.result == 77);
        // Once DoModal returns, the object holds no window.
        EXPECT_EQ(dialog.m_hWnd, nullptr);
    }
    owner.DestroyWindow();
}

TEST_F(DialogIndirect, MissingTemplatesAndNamelessClassesAreRefused)
{
    CDialog dialog;
    // A null template is refused at setup, and DoModal then returns -1.
    EXPECT_FALSE(dialog.InitModalIndirect(nullptr));
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.CreateIndirect(nullptr));
    EXPECT_EQ(dialog.m_hWnd, nullptr);

    CDialogTemplateBuilder builder(WS_POPUP, {0, 0, 10, 10}, "");
    // The cast picks the class-name overload. Null and empty names are refused and add no item.
    EXPECT_FALSE(builder.AddItem(static_cast<const char*>(nullptr), 1, 0, {0, 0, 1, 1}, "x"));
    EXPECT_FALSE(builder.AddItem("", 1, 0, {0, 0, 1, 1}, "x"));
    EXPECT_EQ(builder.GetItemCount(), 0);
    // Without a font the header ends at its caption: 18 bytes, no menu, no class, an empty caption.
    EXPECT_EQ(builder.GetSize(), 24u);
}

} // namespace
