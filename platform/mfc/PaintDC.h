// The paint of one WM_PAINT: BeginPaint when made, EndPaint when destroyed.
#pragma once

#include "platform/mfc/Dc.h"
#include "platform/mfc/Wnd.h"

class CPaintDC : public CDC {
public:
    // Stays empty (no context) when the system refuses to begin the paint.
    explicit CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr)
    {
        if (m_hWnd != nullptr) {
            TakeWindowContext(::BeginPaint(m_hWnd, &m_ps));
        }
    }
    ~CPaintDC() override
    {
        if (HoldsWindowContext()) {
            ::EndPaint(m_hWnd, &m_ps);
            GiveWindowContext();
        }
    }

    HWND m_hWnd;
    PAINTSTRUCT m_ps = {};
};
