// Dialogs from the test program's own dialog template, driven by posted messages.
#include <gtest/gtest.h>

#include "TestResources.h"
#include "platform/mfc/Afx.h"

#include <string>

namespace {

// Posts its script to itself from OnInitDialog, so the modal loop plays it.
class ScriptedDialog : public CDialog {
public:
    // The scripts end the modal loop in three ways. ClickFinish sends a command that this class's
    // message map routes to OnFinish. Cancel sends an IDCANCEL command, and PressOk sends an Enter
    // key; neither is mapped here, so both fall through to CDialog.
    enum class Script { ClickFinish, Cancel, PressOk };
    ScriptedDialog(Script script, CWnd* parent = nullptr) : CDialog(IDD_SAMPLE, parent), script_(script) {}

    // These public fields are read by the test after DoModal returns, when the dialog window no
    // longer exists.
    std::string greeting;
    bool initialised = false;
    bool finished = false;

protected:
    // This runs once the template's controls exist, so the greeting can be read here. Posting
    // rather than sending queues the script, so it plays only once the modal loop is pumping.
    BOOL OnInitDialog() override
    {
        initialised = true;
        // GetDlgItemTextA truncates longer text to fit 64 bytes with its terminator.
        char text[64] = {};
        ::GetDlgItemTextA(m_hWnd, IDC_GREETING, text, sizeof text);
        greeting = text;
        switch (script_) {
        case Script::ClickFinish:
            // lParam carries the button's own handle, as a real click's notification does.
            PostMessage(WM_COMMAND, MAKEWPARAM(IDC_FINISH, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDC_FINISH)));
            break;
        case Script::Cancel:
            PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            break;
        case Script::PressOk:
            // A real key press: the dialog manager turns Enter into its default button's IDOK.
            PostMessage(WM_KEYDOWN, VK_RETURN, 0x001C0001);
            break;
        }
        return TRUE;
    }
    afx_msg void OnFinish()
    {
        finished = true;
        // 1234 becomes DoModal's return value, and it is distinct from IDOK and IDCANCEL so the
        // test can tell this path apart.
        EndDialog(1234);
    }
    DECLARE_MESSAGE_MAP()

private:
    Script script_;
};

// Only IDC_FINISH is mapped; every other command goes to CDialog's map.
BEGIN_MESSAGE_MAP(ScriptedDialog, CDialog)
    ON_BN_CLICKED(IDC_FINISH, OnFinish)
END_MESSAGE_MAP()

TEST(Dialog, AModalDialogFromAResourceEndsWithItsResult)
{
    struct Case {
        ScriptedDialog::Script script;
        INT_PTR result;
    };
    const Case cases[] = {
        {ScriptedDialog::Script::ClickFinish, 1234},
        {ScriptedDialog::Script::Cancel, IDCANCEL},
        {ScriptedDialog::Script::PressOk, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.script));
        // Each case builds a fresh dialog, so flags set in one case cannot carry into the next.
        ScriptedDialog dialog(c.script);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_TRUE(dialog.initialised);
        EXPECT_EQ(dialog.greeting, "Hello from the template");
        // Only OnFinish sets finished, and only the ClickFinish case reaches it.
        EXPECT_EQ(dialog.finished, c.result == 1234);
        EXPECT_EQ(dialog.m_hWnd, nullptr) << "the object lets go of the ended dialog";
    }
}

TEST(Dialog, AMissingTemplateFailsWithoutAWindow)
{
    // IDD_SAMPLE + 1 names no template in the resources, so both the modal and the modeless paths
    // must fail.
    CDialog dialog(IDD_SAMPLE + 1);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create(IDD_SAMPLE + 1));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(Dialog, AModelessDialogLivesUntilDestroyed)
{
    ScriptedDialog dialog(ScriptedDialog::Script::Cancel);
    // Create returns once OnInitDialog has run, with no modal loop, so the posted Cancel stays
    // queued and is never played.
    ASSERT_TRUE(dialog.Create(IDD_SAMPLE));
    EXPECT_TRUE(dialog.initialised);
    // A modeless dialog must be in the permanent handle map for the life of its window.
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog), &dialog);
    EXPECT_NE(dialog.GetDlgItem(IDC_FINISH), nullptr);
    const HWND hWnd = dialog;
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    MSG msg;
    // Draining the queue removes the stale WM_COMMAND so a later test's message loop never sees
    // it.
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // the posted script was for a window that is gone
    }
}

} // namespace
