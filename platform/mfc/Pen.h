// A pen: the lines of ticks, frames and crosses.
#pragma once

#include "platform/mfc/GdiObject.h"

class CPen : public CGdiObject {
public:
    CPen() = default;
    // Creates the pen at once; the object stays empty when that fails.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

    static CPen* FromHandle(HPEN hPen) { return FromHandleAs<CPen>(hPen); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }

    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
    {
        return CanCreate() && TakeCreated(::CreatePen(nPenStyle, nWidth, crColor), AfxGdiKind::Pen);
    }
    BOOL CreatePenIndirect(const LOGPEN* lpLogPen)
    {
        return CanCreate() && lpLogPen != nullptr &&
               TakeCreated(::CreatePenIndirect(lpLogPen), AfxGdiKind::Pen);
    }
    int GetLogPen(LOGPEN* pLogPen) const { return GetObject(sizeof(LOGPEN), pLogPen); }
};
