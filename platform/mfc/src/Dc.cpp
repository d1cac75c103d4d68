/*
 * Wraps a Windows device context under one of three holds that decide who releases it: Made for a
 * context this class created, Borrowed for one attached from elsewhere, and Window for one taken
 * from a window that has to go back through GiveWindowContext. Each creation, deletion and window
 * handoff is reported to the afxgdi registry, so its live counts rise and fall with these calls.
 * The drawing methods pass the handle straight to GDI. The typed SelectObject overloads turn the
 * previously selected handle back into a wrapper through FromHandle.
 */
#include "platform/mfc/Dc.h"

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Brush.h"
#include "platform/mfc/Font.h"
#include "platform/mfc/Pen.h"
#include "platform/mfc/Rgn.h"
#include "platform/mfc/src/GdiRegistry.h"

namespace {

// A null wrapper becomes a null handle, which the methods below either pass on to GDI or treat as
// having nothing to do.
HDC HandleOf(const CDC* pDC) { return pDC != nullptr ? pDC->GetSafeHdc() : nullptr; }

HGDIOBJ HandleOf(const CGdiObject* pObject)
{
    return pObject != nullptr ? pObject->GetSafeHandle() : nullptr;
}

} // namespace

CDC::~CDC()
{
    // Only a context this class made is deleted here; borrowed and window contexts are left to
    // whoever handed them over.
    if (m_hold == Hold::Made) {
        DeleteDC();
    }
}

void CDC::SetHandle(HDC hDC, Hold hold)
{
    m_hDC = hDC;
    m_hAttribDC = hDC;
    // A null handle always resets the hold to None, so an empty wrapper never keeps a stale hold
    // for the destructor or DeleteDC to act on.
    m_hold = hDC != nullptr ? hold : Hold::None;
}

BOOL CDC::Attach(HDC hDC)
{
    // Refuses a null handle and a wrapper that already holds one, so a context it holds is never
    // silently dropped.
    if (hDC == nullptr || m_hDC != nullptr) {
        return FALSE;
    }
    // Borrowed keeps the destructor from deleting it, though DeleteDC refuses only Window holds.
    SetHandle(hDC, Hold::Borrowed);
    return TRUE;
}

HDC CDC::Detach()
{
    // Clearing the hold as well means the destructor will not delete the returned handle; the
    // caller answers for it from here on.
    const HDC hDC = m_hDC;
    SetHandle(nullptr, Hold::None);
    return hDC;
}

BOOL CDC::CreateCompatibleDC(const CDC* pDC)
{
    if (m_hDC != nullptr) {
        return FALSE;
    }
    // A null pDC gives a context compatible with the screen.
    const HDC hDC = ::CreateCompatibleDC(HandleOf(pDC));
    if (hDC == nullptr) {
        return FALSE;
    }
    // Registered as a DC so that the Freed call in DeleteDC balances it.
    afxgdi::Created(hDC, AfxGdiKind::DC);
    SetHandle(hDC, Hold::Made);
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // A window context goes back the way it came (EndPaint, ReleaseDC), never here.
    if (m_hDC == nullptr || m_hold == Hold::Window) {
        return FALSE;
    }
    // If GDI refuses, the wrapper keeps both the handle and its place in the registry.
    if (!::DeleteDC(m_hDC)) {
        return FALSE;
    }
    afxgdi::Freed(m_hDC);
    SetHandle(nullptr, Hold::None);
    return TRUE;
}

BOOL CDC::TakeWindowContext(HDC hDC)
{
    if (hDC == nullptr || m_hDC != nullptr) {
        return FALSE;
    }
    // Only the DC count moves here, with no handle entry; GiveWindowContext takes it back down.
    afxgdi::WindowContextTaken();
    SetHandle(hDC, Hold::Window);
    return TRUE;
}

HDC CDC::GiveWindowContext()
{
    // Made and borrowed contexts get null, so the count drops once for each taken window context
    // and no more.
    if (m_hold != Hold::Window) {
        return nullptr;
    }
    afxgdi::WindowContextGiven();
    return Detach();
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject)
{
    // With no context or no object nothing is selected and null comes back, which the typed
    // overloads hand on to their FromHandle.
    if (m_hDC == nullptr || hObject == nullptr) {
        return nullptr;
    }
    return ::SelectObject(m_hDC, hObject);
}

CPen* CDC::SelectObject(CPen* pPen)
{
    // The cast holds because GDI swaps out an object of the same type as the one selected.
    return CPen::FromHandle(static_cast<HPEN>(SelectObject(HandleOf(pPen))));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle(static_cast<HBRUSH>(SelectObject(HandleOf(pBrush))));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return CFont::FromHandle(static_cast<HFONT>(SelectObject(HandleOf(pFont))));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return CBitmap::FromHandle(static_cast<HBITMAP>(SelectObject(HandleOf(pBitmap))));
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    // A region answers a complexity, not a previous object.
    if (pObject != nullptr && pObject->GetObjectType() == OBJ_REGION) {
        // Selecting a region sets the clip and yields a complexity rather than a replaced object,
        // so the caller gets null.
        SelectObject(static_cast<CRgn*>(pObject));
        return nullptr;
    }
    return CGdiObject::FromHandle(SelectObject(HandleOf(pObject)));
}

int CDC::SelectObject(CRgn* pRgn)
{
    // For a region, ::SelectObject returns the region complexity packed in the handle, or
    // HGDI_ERROR, which is mapped to ERROR.
    const HGDIOBJ complexity = SelectObject(HandleOf(pRgn));
    return complexity != HGDI_ERROR ? static_cast<int>(reinterpret_cast<INT_PTR>(complexity))
                                    : ERROR;
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    // An invalid stock index gives a null handle, so nothing is selected and null is returned.
    return CGdiObject::FromHandle(SelectObject(::GetStockObject(nIndex)));
}

int CDC::IntersectClipRect(LPCRECT lpRect)
{
    // A null rectangle leaves the clip untouched and reports ERROR.
    return lpRect != nullptr
               ? IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom)
               : ERROR;
}

int CDC::SelectClipRgn(const CRgn* pRgn)
{
    // A null region removes the clip region from the context.
    return ::SelectClipRgn(m_hDC, static_cast<HRGN>(HandleOf(pRgn)));
}

int CDC::SelectClipRgn(const CRgn* pRgn, int nMode)
{
    return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(HandleOf(pRgn)), nMode);
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, const CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) const
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, HandleOf(pSrcDC), xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, const CDC* pSrcDC, int xSrc,
                     int ySrc, int nSrcWidth, int nSrcHeight, DWORD dwRop) const
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, HandleOf(pSrcDC), xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

void CDC::FillRect(LPCRECT lpRect, const CBrush* pBrush) const
{
    // A null rectangle or brush draws nothing.
    if (lpRect != nullptr && pBrush != nullptr) {
        ::FillRect(m_hDC, lpRect, *pBrush);
    }
}

void CDC::FrameRect(LPCRECT lpRect, const CBrush* pBrush) const
{
    if (lpRect != nullptr && pBrush != nullptr) {
        ::FrameRect(m_hDC, lpRect, *pBrush);
    }
}

// An opaque ExtTextOut with no text fills the rectangle with the background colour; the context's
// background colour stays set to crColor afterwards.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF crColor)
{
    if (lpRect == nullptr) {
        return;
    }
    ::SetBkColor(m_hDC, crColor);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor)
{
    // Width and height become an exclusive right and bottom: x=10, cx=5 gives left 10, right 15.
    const RECT rect = {x, y, x + cx, y + cy};
    FillSolidRect(&rect, crColor);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    if (lpRect != nullptr) {
        Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                   lpRect->bottom - lpRect->top, clrTopLeft, clrBottomRight);
    }
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // The top and left edges stop one pixel short, so both corners they share with the other edges
    // take clrBottomRight: with x=0, cx=10, the top row covers 0..8 and the right column at x=9
    // runs the full height.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

POINT CDC::MoveTo(int x, int y)
{
    // Stays zeroed if MoveToEx fails.
    POINT previous = {};
    ::MoveToEx(m_hDC, x, y, &previous);
    return previous;
}

BOOL CDC::Rectangle(LPCRECT lpRect) const
{
    return lpRect != nullptr &&
           Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

SIZE CDC::TabbedTextOut(int x, int y, LPCSTR lpszString, int nCount, int nTabPositions,
                        const INT* lpnTabStopPositions, int nTabOrigin) const
{
    const LONG extent = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions,
                                         lpnTabStopPositions, nTabOrigin);
    // TabbedTextOutA packs the width in the low word and the height in the high word.
    return SIZE{LOWORD(extent), HIWORD(extent)};
}

BOOL CDC::GrayString(const CBrush* pBrush, GRAYSTRINGPROC lpfnOutput, LPARAM lpData, int nCount,
                     int x, int y, int nWidth, int nHeight) const
{
    return ::GrayStringA(m_hDC, static_cast<HBRUSH>(HandleOf(pBrush)), lpfnOutput, lpData, nCount,
                         x, y, nWidth, nHeight);
}

SIZE CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    // A failed call leaves a zero size.
    SIZE size = {};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
    return size;
}
