// A whole window's context, frame included: GetWindowDC when made, ReleaseDC when
// destroyed.
#pragma once

#include "platform/mfc/Dc.h"
#include "platform/mfc/Wnd.h"

class CWindowDC : public CDC {
public:
    // A null window stands for the whole screen.
    explicit CWindowDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr)
    {
        TakeWindowContext(::GetWindowDC(m_hWnd));
    }
    ~CWindowDC() override
    {
        if (HoldsWindowContext()) {
            ::ReleaseDC(m_hWnd, GiveWindowContext());
        }
    }

    HWND m_hWnd;
};
