// CCoolPaintDC: the toolkit's drawing context for WM_PAINT. It begins painting the
// window when made and ends it when it goes, like the framework's CPaintDC.
#pragma once

#include "mixer/toolkit/CoolDC.h"

#include "platform/mfc/Wnd.h"

class CCoolPaintDC : public CCoolDC {
public:
    explicit CCoolPaintDC(CWnd* window) { BeginWindowPaint(window->GetSafeHwnd()); }
    ~CCoolPaintDC() override = default; // the base ends the paint

    // The invalid rectangle this paint covers.
    const RECT& PaintRect() const { return PaintRecord().rcPaint; }
};
