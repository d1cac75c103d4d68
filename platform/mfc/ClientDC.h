// A window's client area context: GetDC when made, ReleaseDC when destroyed.
#pragma once

#include "platform/mfc/Dc.h"
#include "platform/mfc/Wnd.h"

class CClientDC : public CDC {
public:
    // A null window stands for the whole screen.
    explicit CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr)
    {
        TakeWindowContext(::GetDC(m_hWnd));
    }
    ~CClientDC() override
    {
        if (HoldsWindowContext()) {
            ::ReleaseDC(m_hWnd, GiveWindowContext());
        }
    }

    HWND m_hWnd;
};
