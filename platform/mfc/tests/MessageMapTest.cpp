// Message maps, the handle map, reflection and subclassing on real windows.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <string>
#include <vector>

namespace {

// Tests message dispatch on real windows. RecordingWnd logs each mapped handler it reaches,
// DerivedWnd replaces one of its entries, SelfNotifyingChild takes its own notifications and
// colour requests by reflection, and LateSubclassedEdit takes over an edit control made with the
// raw API. Notify and Command build WM_NOTIFY and WM_COMMAND and send them synchronously, so each
// test compares logs right after. The handle-map tests check which objects FromHandle returns for
// owned and foreign windows. A second group sends input messages to InputWnd and compares the
// decoded arguments each handler logs, and a last test checks CRect and CPoint arithmetic.
constexpr UINT WM_PING = WM_APP + 1;
// The child's control id in the reflection tests, and also the id RecordingWnd maps for NM_CLICK
// and BN_CLICKED.
constexpr UINT IDC_CHILD = 200;
// The command id RecordingWnd maps; ID_COMMAND + 1 is left unmapped.
constexpr UINT ID_COMMAND = 300;

class RecordingWnd : public CWnd {
public:
    // Entries in the order the handlers ran. Tests clear it after creation to drop the create and
    // size entries.
    std::vector<std::string> log;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        // lpszName is the caption passed to CreateEx, for example create:derived.
        log.push_back(std::string("create:") + cs->lpszName);
        return 0;
    }
    afx_msg void OnSize(UINT, int cx, int cy) { log.push_back("size:" + std::to_string(cx) + "x" + std::to_string(cy)); }
    // Returns twice wParam, so a test can see the handler's result come back from SendMessage: 21
    // gives 42.
    afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) { log.push_back("ping"); return static_cast<LRESULT>(wParam) * 2; }
    afx_msg void OnCommandItem() { log.push_back("command"); }
    // Its *result of 7 becomes what the parent's WM_NOTIFY returns to the sender.
    afx_msg void OnChildNotified(NMHDR* header, LRESULT* result)
    {
        log.push_back("parent-notify:" + std::to_string(header->idFrom));
        *result = 7;
    }
    afx_msg void OnChildClicked() { log.push_back("parent-clicked"); }
    // Runs after the window is gone, so its entry ends the log by the time DestroyWindow returns.
    void PostNcDestroy() override { log.push_back("post-nc-destroy"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_PING, OnPing)
    ON_COMMAND(ID_COMMAND, OnCommandItem)
    ON_NOTIFY(NM_CLICK, IDC_CHILD, OnChildNotified)
    ON_BN_CLICKED(IDC_CHILD, OnChildClicked)
END_MESSAGE_MAP()

// A derived map overrides one entry of its base and inherits the rest.
class DerivedWnd : public RecordingWnd {
protected:
    // Returns -1, so a test can tell its result apart from the base handler's doubled wParam.
    afx_msg LRESULT OnPingAgain(WPARAM, LPARAM) { log.push_back("derived-ping"); return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, RecordingWnd)
    ON_MESSAGE(WM_PING, OnPingAgain)
END_MESSAGE_MAP()

// A control that handles its own notifications.
class SelfNotifyingChild : public CWnd {
public:
    std::vector<std::string> log;
    // Created with the object and deleted in its destructor. CtlColor returns it so a test can
    // compare handles.
    HBRUSH brush = ::CreateSolidBrush(RGB(10, 20, 30));
    ~SelfNotifyingChild() override { ::DeleteObject(brush); }

protected:
    afx_msg void OnReflectedClick(NMHDR*, LRESULT* result)
    {
        log.push_back("reflected-notify");
        *result = 11;
    }
    afx_msg void OnReflectedCommand() { log.push_back("reflected-command"); }
    // Logs the control type and whether a device context arrived. The returned brush becomes the
    // result of the parent's colour message.
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlType)
    {
        log.push_back("ctlcolor:" + std::to_string(ctlType) + (dc->GetSafeHdc() != nullptr ? ":dc" : ":nodc"));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfNotifyingChild, CWnd)
    ON_NOTIFY_REFLECT(NM_CLICK, OnReflectedClick)
    ON_CONTROL_REFLECT(BN_CLICKED, OnReflectedCommand)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

// An edit control taken over after it was created by someone else.
class LateSubclassedEdit : public CWnd {
public:
    int chars = 0;

protected:
    afx_msg LRESULT OnChar(WPARAM, LPARAM)
    {
        ++chars;
        return Default(); // the edit control still types the character
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LateSubclassedEdit, CWnd)
    ON_MESSAGE(WM_CHAR, OnChar)
END_MESSAGE_MAP()

RECT Rect(int left, int top, int right, int bottom)
{
    return RECT{left, top, right, bottom};
}

LRESULT Notify(CWnd& parent, HWND from, UINT id, UINT code)
{
    // Both idFrom and WM_NOTIFY's wParam carry id. The header lives on the stack, which holds
    // because SendMessage returns only after the handlers have run.
    NMHDR header = {from, id, code};
    return parent.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

LRESULT Command(CWnd& parent, HWND from, UINT id, UINT code)
{
    // MAKEWPARAM puts id in the low word and the notification code in the high word, and lParam
    // carries the child's handle.
    return parent.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(from));
}

std::string Text(HWND hWnd)
{
    // Text past 127 characters is cut off, and the buffer stays terminated.
    char text[128] = {};
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

TEST(MessageMap, DispatchesToTheHandlersOfARealWindow)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, TEXT("main"), WS_OVERLAPPEDWINDOW, Rect(0, 0, 200, 100), nullptr, 0));
    // Creation logged create and size entries; clearing the log leaves only what the test sends
    // next.
    wnd.log.clear();
    ::MoveWindow(wnd, 0, 0, 300, 150, FALSE);
    EXPECT_EQ(wnd.SendMessage(WM_PING, 21), 42);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_COMMAND, 0), 0);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_COMMAND + 1, 0), 0); // not mapped: ignored
    ASSERT_EQ(wnd.log.size(), 3u);
    // rfind at position 0 checks only that the entry starts with size:, whatever the client size
    // turned out to be.
    EXPECT_EQ(wnd.log[0].rfind("size:", 0), 0u);
    EXPECT_EQ(wnd.log[1], "ping");
    EXPECT_EQ(wnd.log[2], "command");
    // Unmapped messages reach the window's default procedure.
    EXPECT_EQ(Text(wnd), "main");
}

TEST(MessageMap, SeesWmCreateAndTheMostDerivedEntryWins)
{
    DerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, TEXT("derived"), WS_OVERLAPPEDWINDOW, Rect(0, 0, 100, 100), nullptr, 0));
    // WM_CREATE arrives inside CreateEx, so its entry is logged before the call returns.
    EXPECT_EQ(wnd.log.front(), "create:derived");
    wnd.log.clear();
    // DerivedWnd's WM_PING entry is found first, so -1 comes back and the base handler never runs.
    // WM_COMMAND has no derived entry and falls through to RecordingWnd's map.
    EXPECT_EQ(wnd.SendMessage(WM_PING, 1), -1);
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_COMMAND, 0), 0);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"derived-ping", "command"}));
}

TEST(HandleMap, KnowsPermanentObjectsAndForgetsDestroyedWindows)
{
    RecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, TEXT("w"), WS_OVERLAPPEDWINDOW, Rect(0, 0, 100, 100), nullptr, 0));
    const HWND hWnd = wnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandle(hWnd), &wnd);

    CWnd other;
    // Attach fails on a handle that already has a permanent object.
    EXPECT_FALSE(other.Attach(hWnd)) << "a window belongs to one object";

    ASSERT_TRUE(wnd.DestroyWindow());
    // DestroyWindow clears m_hWnd and removes the map entry, and PostNcDestroy has run by the time
    // it returns.
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_EQ(wnd.log.back(), "post-nc-destroy");
}

TEST(HandleMap, GivesForeignWindowsTemporaryObjectsUntilIdle)
{
    // A window made with the raw API has no permanent object.
    const HWND foreign = ::CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                           nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    CWnd* const temporary = CWnd::FromHandle(foreign);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, foreign);
    // FromHandle returns the same temporary object for repeated calls on one handle, and null maps
    // to null.
    EXPECT_EQ(CWnd::FromHandle(foreign), temporary);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(foreign)) << "dropping a temporary object leaves its window alone";

    CWnd attached;
    // Attaching makes the object permanent, so FromHandle now returns it rather than a temporary
    // one.
    ASSERT_TRUE(attached.Attach(foreign));
    EXPECT_EQ(CWnd::FromHandle(foreign), &attached);
    EXPECT_EQ(attached.Detach(), foreign);
    // After Detach the window is still alive, and the raw API destroys it.
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    ::DestroyWindow(foreign);
}

class Reflection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The parent is created hidden; only the colour test shows it, because it needs a real
        // paint.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, TEXT("parent"), WS_OVERLAPPEDWINDOW,
                                    Rect(0, 0, 300, 200), nullptr, 0));
        parent.log.clear();
    }
    RecordingWnd parent;
};

TEST_F(Reflection, NotificationsReachTheChildsOwnMapFirst)
{
    SelfNotifyingChild child;
    // The child's map reflects NM_CLICK and BN_CLICKED, so its result 11 comes back through the
    // parent and the parent's entries for the same id do not run.
    ASSERT_TRUE(child.Create(nullptr, TEXT("child"), WS_VISIBLE, Rect(0, 0, 50, 20), &parent, IDC_CHILD));
    EXPECT_EQ(Notify(parent, child, IDC_CHILD, NM_CLICK), 11);
    Command(parent, child, IDC_CHILD, BN_CLICKED);
    EXPECT_EQ(child.log, (std::vector<std::string>{"reflected-notify", "reflected-command"}));
    EXPECT_TRUE(parent.log.empty()) << "the parent's entries are skipped once the child handled it";
}

TEST_F(Reflection, UnreflectedNotificationsReachTheParentsMap)
{
    RecordingWnd plainChild;
    ASSERT_TRUE(plainChild.Create(nullptr, TEXT("plain"), WS_VISIBLE, Rect(0, 0, 50, 20), &parent, IDC_CHILD));
    // The child's own creation entries are cleared; the assertion reads the parent's log.
    plainChild.log.clear();
    // A RecordingWnd child has no reflect entries, so the parent's ON_NOTIFY handler answers with
    // 7.
    EXPECT_EQ(Notify(parent, plainChild, IDC_CHILD, NM_CLICK), 7);
    Command(parent, plainChild, IDC_CHILD, BN_CLICKED);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"parent-notify:" + std::to_string(IDC_CHILD), "parent-clicked"}));
}

TEST_F(Reflection, AStaticControlsColourRequestReachesItsObject)
{
    SelfNotifyingChild label;
    ASSERT_TRUE(label.Create(TEXT("STATIC"), TEXT("label"), WS_VISIBLE | SS_LEFT, Rect(0, 0, 100, 20), &parent,
                             IDC_CHILD));
    // A real paint of the control: the static asks its parent for colours, the parent reflects.
    parent.ShowWindow(SW_SHOWNA);
    ::RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The first request in the log comes from the static's own paint and carries a real DC.
    ASSERT_FALSE(label.log.empty());
    EXPECT_EQ(label.log.front(), "ctlcolor:" + std::to_string(CTLCOLOR_STATIC) + ":dc");

    const HDC dc = ::GetDC(label);
    // Sending WM_CTLCOLORSTATIC to the parent directly also reaches the label's CtlColor, and the
    // label's brush becomes the result.
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label.m_hWnd)),
              reinterpret_cast<LRESULT>(label.brush));
    ::ReleaseDC(label, dc);
}

TEST_F(Reflection, AControlSubclassedAfterCreationGetsItsMessages)
{
    // Created outside any object, with IDC_CHILD as its control id so that SubclassDlgItem can
    // find it among the parent's children.
    const HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_CHILD)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // Kept so the test can check later that unsubclassing restores the edit's own procedure.
    const auto originalProc = ::GetWindowLongPtrA(edit, GWLP_WNDPROC);
    {
        LateSubclassedEdit control;
        // Replaces the edit's window procedure and registers control as the edit's permanent
        // object.
        ASSERT_TRUE(control.SubclassDlgItem(IDC_CHILD, &parent));
        EXPECT_EQ(CWnd::FromHandlePermanent(edit), &control);
        control.SendMessage(WM_CHAR, 'h', 1);
        control.SendMessage(WM_CHAR, 'i', 1);
        EXPECT_EQ(control.chars, 2);
        EXPECT_EQ(Text(edit), "hi") << "the control's own procedure still runs behind the map";
        // UnsubclassWindow restores the original procedure and returns the handle, so the object's
        // destructor leaves the edit in place.
        EXPECT_EQ(control.UnsubclassWindow(), edit);
    }
    EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_WNDPROC), originalProc);
    EXPECT_TRUE(::IsWindow(edit)) << "an unsubclassed control outlives the object";

    LateSubclassedEdit missing;
    // No child has id IDC_CHILD + 1, so subclassing fails.
    EXPECT_FALSE(missing.SubclassDlgItem(IDC_CHILD + 1, &parent));
}

} // namespace

namespace {

// The input and state messages a skinned control maps, each decoded to MFC's arguments.
class InputWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc)
    {
        // Returning TRUE marks the background as erased, which is why SendMessage yields 1.
        log.push_back(dc->GetSafeHdc() != nullptr ? "erase" : "erase:nodc");
        return TRUE;
    }
    afx_msg void OnMouseMove(UINT flags, CPoint p) { Record("move", flags, p); }
    afx_msg void OnLButtonDown(UINT flags, CPoint p) { Record("down", flags, p); }
    afx_msg void OnLButtonUp(UINT flags, CPoint p)
    {
        Record("up", flags, p);
        CWnd::OnLButtonUp(flags, p); // the standard handling is reachable
    }
    // Receives null when WM_SETFOCUS's wParam is 0.
    afx_msg void OnSetFocus(CWnd* old) { log.push_back(old == nullptr ? "focus:none" : "focus:other"); }
    afx_msg void OnKillFocus(CWnd* next) { log.push_back(next == nullptr ? "kill:none" : "kill:other"); }
    afx_msg void OnEnable(BOOL enable) { log.push_back(enable ? "enable" : "disable"); }
    afx_msg void OnContextMenu(CWnd* wnd, CPoint p)
    {
        log.push_back("menu:" + std::string(wnd == this ? "self" : "other") + Where(p));
    }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags)
    {
        log.push_back("key:" + std::to_string(key) + "," + std::to_string(repeat) + "," + std::to_string(flags));
    }
    afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar)
    {
        log.push_back("vscroll:" + std::to_string(code) + "," + std::to_string(pos) + (bar == nullptr ? ",own" : ",bar"));
    }
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint p)
    {
        log.push_back("wheel:" + std::to_string(delta) + Where(p));
        return TRUE;
    }

    DECLARE_MESSAGE_MAP()

private:
    static std::string Where(CPoint p) { return "@" + std::to_string(p.x) + "," + std::to_string(p.y); }
    void Record(const char* what, UINT flags, CPoint p) { log.push_back(what + (":" + std::to_string(flags)) + Where(p)); }
};

BEGIN_MESSAGE_MAP(InputWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_ENABLE()
    ON_WM_CONTEXTMENU()
    ON_WM_KEYDOWN()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

TEST(MessageMapInput, EachMessageReachesItsHandlerWithDecodedArguments)
{
    InputWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "input", WS_POPUP, CRect(0, 0, 50, 40), nullptr, 0));
    const HDC screen = ::GetDC(nullptr);
    EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(screen)), 1);
    ::ReleaseDC(nullptr, screen);
    // MAKELPARAM stores -3 as an unsigned 16-bit word. The handler reads it back as -3, which
    // shows the coordinate is sign-extended.
    wnd.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(-3, 7)); // coordinates are signed
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5));
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, 5));
    wnd.SendMessage(WM_SETFOCUS, 0);
    // A non-null wParam makes OnKillFocus receive an object rather than null.
    wnd.SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd.GetSafeHwnd()));
    wnd.SendMessage(WM_ENABLE, FALSE);
    wnd.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.GetSafeHwnd()), MAKELPARAM(100, 200));
    // The low word 2 becomes the repeat count and the high word 0x39 becomes flags, so the log
    // reads 32,2,57 for VK_SPACE.
    wnd.SendMessage(WM_KEYDOWN, VK_SPACE, MAKELPARAM(2, 0x39));
    // The high word 17 is the position and the low word SB_THUMBTRACK is the code, logged as 5. An
    // lParam of 0 gives a null bar.
    wnd.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 17), 0);
    // The delta travels as an unsigned word in wParam's high word and comes back as the signed
    // -120.
    wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(9, 8));
    // The flags logged for move and down are the MK_ values sent: 4 for MK_SHIFT and 1 for
    // MK_LBUTTON.
    const std::vector<std::string> expected = {
        "erase", "move:4@-3,7", "down:1@4,5", "up:0@4,5", "focus:none", "kill:other",
        "disable", "menu:self@100,200", "key:32,2,57", "vscroll:5,17,own", "wheel:-120@9,8"};
    EXPECT_EQ(wnd.log, expected);
    wnd.DestroyWindow();
}

TEST(Geometry, RectArithmeticMatchesTheSystemsOwn)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    // Shrinks left and right by 1 and top and bottom by 2, so 10,20,110,70 becomes 11,22,109,68.
    r.DeflateRect(1, 2);
    EXPECT_EQ(r, CRect(11, 22, 109, 68));
    // The four-argument form moves only left in by 1 and bottom up by 3.
    r.DeflateRect(1, 0, 0, 3);
    EXPECT_EQ(r, CRect(12, 22, 109, 65));
    r.OffsetRect(CPoint(-12, -22));
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    CRect flipped(5, 9, 1, 2);
    // Swaps left with right and top with bottom wherever they are reversed.
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(1, 2, 5, 9));
    EXPECT_TRUE(CRect(0, 0, 10, 10).PtInRect(CPoint(9, 9)));
    EXPECT_FALSE(CRect(0, 0, 10, 10).PtInRect(CPoint(10, 5))) << "right edge is outside";
    // Constructing from an LPARAM splits it into signed 16-bit x and y values.
    EXPECT_EQ(CPoint(MAKELPARAM(-1, -2)), CPoint(-1, -2));
}

} // namespace
