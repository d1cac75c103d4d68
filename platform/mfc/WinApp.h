// The application object: its start-up and its message loop with idle time.
#pragma once

#include "platform/mfc/CommandLineInfo.h"
#include "platform/mfc/Wnd.h"

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // FALSE ends the program at once (ExitInstance is then called in place of Run).
    virtual BOOL InitInstance() { return TRUE; }
    // Pumps messages until WM_QUIT and returns ExitInstance's result.
    virtual int Run();
    virtual int ExitInstance();
    // Called while the queue is empty with 0, 1, 2, ...; TRUE asks for more idle
    // calls, FALSE waits for the next message. A counted message restarts at 0.
    virtual BOOL OnIdle(LONG lCount);
    // Offers a queued message to the windows from its target up to the main window.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Messages that do not end idle time (paint, the caret's timer, a mouse that did not move).
    virtual BOOL IsIdleMessage(MSG* pMsg);
    // Hands each parameter of m_lpCmdLine to rCmdInfo: a leading '/' or '-' marks a flag
    // and is stripped; the last parameter is marked as such.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);

    LPCTSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // The process's command line after the program name.
    LPTSTR m_lpCmdLine = nullptr;

private:
    MSG m_msgCur = {};
    POINT m_ptLastMouse = {-1, -1};
    UINT m_lastMouseMessage = 0;
};

// The application object of the calling thread, or nullptr.
CWinApp* AfxGetApp();
// Runs the application object's life: InitInstance, then Run or ExitInstance.
int AfxWinMain(HINSTANCE hInstance, int nCmdShow);
