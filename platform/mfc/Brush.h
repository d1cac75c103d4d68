// A brush: fills and frames.
#pragma once

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/GdiObject.h"

// Each Create method builds its brush only when CanCreate allows it. The new handle is passed to
// TakeCreated, and that result is the answer.
class CBrush : public CGdiObject {
public:
    CBrush() = default;
    // Creates a solid brush at once; the object stays empty when that fails.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

    static CBrush* FromHandle(HBRUSH hBrush) { return FromHandleAs<CBrush>(hBrush); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

    BOOL CreateSolidBrush(COLORREF crColor)
    {
        return CanCreate() && TakeCreated(::CreateSolidBrush(crColor), AfxGdiKind::Brush);
    }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor)
    {
        return CanCreate() && TakeCreated(::CreateHatchBrush(nIndex, crColor), AfxGdiKind::Brush);
    }
    BOOL CreatePatternBrush(const CBitmap* pBitmap)
    {
        // A null bitmap answers FALSE before any system call is made.
        return CanCreate() && pBitmap != nullptr &&
               TakeCreated(::CreatePatternBrush(*pBitmap), AfxGdiKind::Brush);
    }
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush)
    {
        return CanCreate() && lpLogBrush != nullptr &&
               TakeCreated(::CreateBrushIndirect(lpLogBrush), AfxGdiKind::Brush);
    }
    // Fills the LOGBRUSH from the held brush through GetObject; the answer is the number of bytes
    // written.
    int GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};
