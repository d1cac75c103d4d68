// The open and save dialogs: what CFileDialog asks of the system, through its seam,
// and one real dialog that is shown and cancelled.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <cstring>
#include <string>

namespace {

// What the system was asked, and what it answers.
struct FakeSystem {
    int calls = 0;
    BOOL open = FALSE;
    // With the default values, each case reports no call and answers with a cancel.
    std::string filter; // with the nulls kept, up to and including the closing pair
    std::string initialName;
    std::string defExt;
    DWORD flags = 0;
    HWND owner = nullptr;
    // When set, this is copied into the caller's file buffer as the chosen path; when null, the
    // buffer is left as CFileDialog filled it.
    const char* answerPath = nullptr;
    INT_PTR answer = IDCANCEL;
};
// The seam takes a plain function pointer with no context, so the record is global, and SetUp
// resets it before each test.
FakeSystem g_fake;

// This copies a double-null-terminated list by scanning for the first nul that is followed by
// another nul and keeping both. For "A\0B\0\0", the loop stops at length 3, where list[3] and
// list[4] are both nul, and returns 5 bytes. A null list gives an empty string.
std::string DoubleNullList(const char* list)
{
    if (list == nullptr) {
        return {};
    }
    size_t length = 0;
    while (list[length] != '\0' || list[length + 1] != '\0') {
        ++length;
    }
    return std::string(list, length + 2);
}

// FakeCall records what CFileDialog put in the OPENFILENAMEA, then plays the scripted answer, just
// as the real system call would fill the buffer and return.
INT_PTR FakeCall(BOOL bOpenFileDialog, OPENFILENAMEA& ofn)
{
    ++g_fake.calls;
    g_fake.open = bOpenFileDialog;
    g_fake.filter = DoubleNullList(ofn.lpstrFilter);
    // lpstrFile holds the initial name that CFileDialog placed in its buffer before the call.
    g_fake.initialName = ofn.lpstrFile;
    g_fake.defExt = ofn.lpstrDefExt != nullptr ? ofn.lpstrDefExt : "";
    g_fake.flags = ofn.Flags;
    g_fake.owner = ofn.hwndOwner;
    if (g_fake.answerPath != nullptr) {
        // At most nMaxFile - 1 characters are copied, so the buffer's last byte is never written.
        std::strncpy(ofn.lpstrFile, g_fake.answerPath, ofn.nMaxFile - 1);
    }
    return g_fake.answer;
}

class FileDialogSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = {};
        // SetSystemCall hands back the call it replaces; TearDown puts that back so the
        // real-dialog test reaches the system.
        previous_ = CFileDialog::SetSystemCall(&FakeCall);
    }
    void TearDown() override { CFileDialog::SetSystemCall(previous_); }

private:
    CFileDialog::SystemCall previous_ = nullptr;
};

using namespace std::string_literals;

TEST_F(FileDialogSeam, TheSystemIsAskedWithMfcsFilterFlagsAndNameAndAnswersThroughIt)
{
    struct Case {
        const char* name;
        BOOL open;
        const char* defExt;
        const char* fileName;
        DWORD flags;
        const char* filter;
        std::string expectedFilter;
        const char* answerPath;
        INT_PTR answer;
        const char* expectedName;
        const char* ext;
        const char* title;
    };
    // Filters use the '|' form and must reach the system with nul separators and a closing nul
    // pair, even when the closing bars are missing. The title is the name without its last
    // extension, so "live.set.ams" gives "live.set". In the cancelled case nothing is written, so
    // path, name, extension and title all come from "keep.ams".
    const Case cases[] = {
        {"save settings", FALSE, "ams", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
         "KRV5Mixer Mixer Settings(*.ams)|*.ams||", "KRV5Mixer Mixer Settings(*.ams)\0*.ams\0\0"s,
         "C:\\users\\me\\studio.ams", IDOK, "studio.ams", "ams", "studio"},
        {"open with a name and two pairs", TRUE, "ams", "last.ams", 0, "Settings|*.ams|All files|*.*||",
         "Settings\0*.ams\0All files\0*.*\0\0"s, "Z:\\tmp\\live.set.ams", IDOK, "live.set.ams", "ams",
         "live.set"},
        {"a filter without its closing bars", TRUE, nullptr, nullptr, 0, "Text|*.txt", "Text\0*.txt\0\0"s,
         "C:\\data\\README", IDOK, "README", "", "README"},
        {"cancelled", TRUE, nullptr, "keep.ams", 0, nullptr, "", nullptr, IDCANCEL, "keep.ams", "ams", "keep"},
        {"failed", FALSE, nullptr, nullptr, 0, nullptr, "", nullptr, -1, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fake.answerPath = c.answerPath;
        g_fake.answer = c.answer;
        CFileDialog dialog(c.open, c.defExt, c.fileName, c.flags, c.filter);
        EXPECT_EQ(dialog.DoModal(), c.answer);
        EXPECT_EQ(g_fake.open, c.open);
        EXPECT_EQ(g_fake.filter, c.expectedFilter);
        EXPECT_EQ(g_fake.initialName, c.fileName != nullptr ? c.fileName : "");
        EXPECT_EQ(g_fake.defExt, c.defExt != nullptr ? c.defExt : "");
        // OFN_EXPLORER is added to whatever flags the caller passed.
        EXPECT_EQ(g_fake.flags, c.flags | OFN_EXPLORER);
        EXPECT_EQ(g_fake.owner, nullptr);
        // When the fake writes nothing, the path is whatever the buffer already held, which is the
        // initial name.
        EXPECT_EQ(dialog.GetPathName(), c.answerPath != nullptr ? c.answerPath : g_fake.initialName);
        EXPECT_EQ(dialog.GetFileName(), c.expectedName);
        EXPECT_EQ(dialog.GetFileExt(), c.ext);
        EXPECT_EQ(dialog.GetFileTitle(), c.title);
    }
}

TEST_F(FileDialogSeam, TheParentOwnsTheDialogAndATooLongNameIsRefusedUnasked)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, TEXT("Sheet"), WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    CFileDialog dialog(TRUE, nullptr, nullptr, 0, nullptr, &parent);
    dialog.DoModal();
    // The parent's window handle becomes the dialog's owner.
    EXPECT_EQ(g_fake.owner, parent.m_hWnd);
    parent.DestroyWindow();

    // MAX_PATH characters plus the terminator exceed a MAX_PATH buffer, so DoModal must fail with
    // -1 before the system is asked.
    const std::string longName(MAX_PATH, 'a');
    CFileDialog tooLong(FALSE, "ams", longName.c_str());
    // The count is reset so that the first DoModal's call does not hide a call made for the
    // too-long name.
    g_fake.calls = 0;
    EXPECT_EQ(tooLong.DoModal(), -1);
    EXPECT_EQ(g_fake.calls, 0);
}

// Cancels the first visible dialog window of the thread.
BOOL CALLBACK CancelIfFileDialog(HWND hWnd, LPARAM)
{
    // "#32770" is the window class of standard dialog boxes; a longer name is truncated to 15
    // characters and then cannot match.
    char name[16] = {};
    ::GetClassNameA(hWnd, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 && ::IsWindowVisible(hWnd)) {
        ::PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // Returning FALSE stops the enumeration after the first dialog is cancelled.
        return FALSE;
    }
    return TRUE;
}

// Runs in the file dialog's own loop until the dialog is on the screen.
VOID CALLBACK CancelFileDialog(HWND, UINT, UINT_PTR, DWORD)
{
    ::EnumThreadWindows(::GetCurrentThreadId(), &CancelIfFileDialog, 0);
}

TEST(FileDialog, TheRealOpenDialogIsShownAndCancelled)
{
    CFileDialog dialog(TRUE, "ams", nullptr, OFN_FILEMUSTEXIST, "Mixer Settings(*.ams)|*.ams||");
    // A thread timer with no window is dispatched by any message loop on this thread, here the
    // file dialog's own, and it fires every 50 ms until a visible dialog is found.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &CancelFileDialog);
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ::KillTimer(nullptr, timer);
    // A cancelled dialog with no initial name leaves the path empty.
    EXPECT_EQ(dialog.GetPathName(), "");
}

} // namespace
