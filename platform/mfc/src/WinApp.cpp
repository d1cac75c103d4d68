/*
 * Runs the application object. The constructor records the one app that AfxGetApp returns and
 * keeps the command line after the program name. AfxWinMain fills in the instance and show state,
 * then calls InitInstance, and after it either Run or ExitInstance. Run alternates idle work with
 * message dispatch. Each message first goes through PreTranslateMessage on its window and that
 * window's parents, and IsIdleMessage decides whether idle work starts again. OnIdle frees
 * temporary objects on its second round.
 */
#include "platform/mfc/WinApp.h"

#include "platform/mfc/GdiObject.h"
#include "platform/mfc/Menu.h"

namespace {
CWinApp* g_app = nullptr;
constexpr UINT WM_SYSTIMER = 0x0118; // the caret's blink timer
} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(lpszAppName), m_hInstance(::GetModuleHandle(nullptr)),
      m_lpCmdLine(const_cast<LPTSTR>(AfxSkipProgramName(::GetCommandLine())))
{
    // Each construction replaces the previous app pointer, so the most recently built app is the
    // one AfxGetApp returns.
    g_app = this;
}

CWinApp::~CWinApp()
{
    // The pointer is cleared only if it still names this object, so destroying an older app leaves
    // a newer one registered.
    if (g_app == this) {
        g_app = nullptr;
    }
}

int AfxWinMain(HINSTANCE hInstance, int nCmdShow)
{
    CWinApp* const app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    app->m_hInstance = hInstance;
    app->m_nCmdShow = nCmdShow;
    // A failed InitInstance skips the message loop, and the result is then ExitInstance's, 0 by
    // default.
    return app->InitInstance() ? app->Run() : app->ExitInstance();
}

int CWinApp::Run()
{
    LONG idleCount = 0;
    bool idle = true;
    for (;;) {
        // Idle work runs only while the queue is empty and OnIdle keeps asking for more. idleCount
        // numbers the rounds from 0, so OnIdle can stage its work.
        while (idle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) {
                idle = false;
            }
        }
        const BOOL got = ::GetMessage(&m_msgCur, nullptr, 0, 0);
        // GetMessage gives 0 for WM_QUIT and -1 for an error, and both end the loop.
        if (got == 0 || got == -1) {
            break;
        }
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessage(&m_msgCur);
        }
        // A message that counts as activity restarts idle work from round 0 once the queue drains.
        if (IsIdleMessage(&m_msgCur)) {
            idle = true;
            idleCount = 0;
        }
    }
    if (m_msgCur.message == WM_QUIT) {
        const int exitCode = ExitInstance();
        // A nonzero ExitInstance result wins; otherwise the quit code is returned. For example,
        // PostQuitMessage(3) with ExitInstance returning 0 gives 3.
        return exitCode != 0 ? exitCode : static_cast<int>(m_msgCur.wParam);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount == 0) {
        return TRUE; // one more round for the clean-up below
    }
    // Reached on the second round. Objects handed out by FromHandle and its counterparts are freed
    // here, so pointers to them must not be kept across idle time.
    CWnd::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    const HWND stop = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    bool mainWalked = false;
    // Offers the message to each window from the target up through its parents that has a
    // permanent object, and stops at the main window.
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        if (CWnd* const wnd = CWnd::FromHandlePermanent(hWnd); wnd != nullptr && wnd->PreTranslateMessage(pMsg)) {
            return TRUE;
        }
        if (hWnd == stop) {
            mainWalked = true;
            break;
        }
    }
    // A message for another top-level window still passes the main window (its accelerators).
    return !mainWalked && pMsg->hwnd != nullptr && m_pMainWnd != nullptr &&
           m_pMainWnd->PreTranslateMessage(pMsg);
}

BOOL CWinApp::IsIdleMessage(MSG* pMsg)
{
    // A mouse move of the same kind and at the same point as the previous one does not restart
    // idle work. For example, a second WM_MOUSEMOVE at (10, 20) right after the first returns
    // false.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        const POINT point = pMsg->pt;
        const bool same = m_lastMouseMessage == pMsg->message && point.x == m_ptLastMouse.x &&
                          point.y == m_ptLastMouse.y;
        m_ptLastMouse = point;
        m_lastMouseMessage = pMsg->message;
        return !same;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    const std::vector<CString> params = AfxCommandLineToArgv(m_lpCmdLine);
    // Each parameter after splitting is handed over once. For "-x file.txt" the calls are ("x",
    // TRUE, FALSE) and then ("file.txt", FALSE, TRUE).
    for (size_t i = 0; i < params.size(); ++i) {
        const char* param = params[i];
        const BOOL bFlag = param[0] == '/' || param[0] == '-';
        rCmdInfo.ParseParam(bFlag ? param + 1 : param, bFlag, i + 1 == params.size());
    }
}
