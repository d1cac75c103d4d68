// The application's message loop: idle calls, pre-translation and the exit code.
#include <gtest/gtest.h>

#include "platform/mfc/Afx.h"

#include <string>
#include <vector>

namespace {

// Both messages are private values above WM_APP.
constexpr UINT WM_STEP = WM_APP + 7;
constexpr UINT WM_SWALLOWED = WM_APP + 8;

// Returning TRUE from PreTranslateMessage stops WM_SWALLOWED before dispatch, so OnSwallowed never
// runs and "dispatched-swallowed" never appears in the log.
class StepWnd : public CWnd {
public:
    std::vector<std::string>* log = nullptr;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_SWALLOWED) {
            log->push_back("pretranslated");
            return TRUE;
        }
        return FALSE;
    }

protected:
    afx_msg LRESULT OnStep(WPARAM wParam, LPARAM)
    {
        log->push_back("step" + std::to_string(wParam));
        return 0;
    }
    afx_msg LRESULT OnSwallowed(WPARAM, LPARAM)
    {
        log->push_back("dispatched-swallowed");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StepWnd, CWnd)
    ON_MESSAGE(WM_STEP, OnStep)
    ON_MESSAGE(WM_SWALLOWED, OnSwallowed)
END_MESSAGE_MAP()

// Each time idle runs out it posts the next step; after two steps it quits.
class ScriptedApp : public CWinApp {
public:
    std::vector<std::string> log;
    StepWnd wnd;
    bool initOk = true;
    int steps = 0;

    BOOL InitInstance() override
    {
        // The log pointer is set before anything can fail, so StepWnd never writes through a null
        // pointer.
        wnd.log = &log;
        if (!initOk || !wnd.CreateEx(0, nullptr, TEXT("app"), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                     nullptr)) {
            return FALSE;
        }
        m_pMainWnd = &wnd;
        return TRUE;
    }
    // The expected log shows the base OnIdle asking for more work at count 0 and not at count 1.
    // Each step is posted when idle runs out, and the quit follows once two steps have run.
    BOOL OnIdle(LONG count) override
    {
        log.push_back("idle" + std::to_string(count));
        const BOOL more = CWinApp::OnIdle(count);
        if (!more) {
            if (steps == 2) {
                ::PostQuitMessage(5);
            } else {
                wnd.PostMessage(WM_SWALLOWED);
                wnd.PostMessage(WM_STEP, ++steps);
            }
        }
        return more;
    }
    int ExitInstance() override
    {
        log.push_back("exit");
        wnd.DestroyWindow();
        return CWinApp::ExitInstance();
    }
};

TEST(WinApp, RunsIdleBetweenMessagesAndPreTranslatesThem)
{
    ScriptedApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    // AfxWinMain returns the code carried by WM_QUIT, here the 5 passed to PostQuitMessage.
    EXPECT_EQ(AfxWinMain(::GetModuleHandle(nullptr), SW_HIDE), 5) << "WM_QUIT's code is the program's";
    const std::vector<std::string> expected = {
        "idle0", "idle1", "pretranslated", "step1", "idle0", "idle1", "pretranslated", "step2",
        "idle0", "idle1", "exit"};
    EXPECT_EQ(app.log, expected);
}

TEST(WinApp, AFailedInitInstanceSkipsTheLoop)
{
    ScriptedApp app;
    app.initOk = false;
    // A failed InitInstance returns 0 without entering the loop, but ExitInstance still runs, as
    // its "exit" entry shows.
    EXPECT_EQ(AfxWinMain(::GetModuleHandle(nullptr), SW_HIDE), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"exit"}));
}

} // namespace
