// A region: clipping a drawing to part of a control.
#pragma once

#include "platform/mfc/GdiObject.h"

class CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN hRgn) { return FromHandleAs<CRgn>(hRgn); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }

    BOOL CreateRectRgn(int x1, int y1, int x2, int y2)
    {
        return CanCreate() && TakeCreated(::CreateRectRgn(x1, y1, x2, y2), AfxGdiKind::Region);
    }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect)
    {
        return lpRect != nullptr &&
               CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    // Both sources must exist; this region must exist too (the system writes into it).
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
    {
        if (m_hObject == nullptr || pRgn1 == nullptr || pRgn1->m_hObject == nullptr) {
            return ERROR;
        }
        const HRGN second = pRgn2 != nullptr ? static_cast<HRGN>(pRgn2->m_hObject) : nullptr;
        return ::CombineRgn(*this, *pRgn1, second, nCombineMode);
    }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }
};
