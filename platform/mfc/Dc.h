// A device context. It owns the context it made (CreateCompatibleDC: deleted with
// the object) and merely borrows one it was given (Attach, or the constructor taking
// a handle: left to its owner). Window contexts belong to CPaintDC, CClientDC and
// CWindowDC.
//
// Output and queries are const (they change the picture, not the context's state);
// selecting, setting attributes and clipping are not.
#pragma once

#include <windows.h>

#include <string>

class CBitmap;
class CBrush;
class CFont;
class CGdiObject;
class CPen;
class CRgn;

class CDC {
public:
    CDC() = default;
    explicit CDC(HDC hDC) { Attach(hDC); }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // Borrows a context. FALSE for a null handle or while this object holds one.
    BOOL Attach(HDC hDC);
    // Gives the context up without deleting it. One this object made stays counted
    // as live until some CDC deletes it (DeleteDC after Attach).
    HDC Detach();
    // A memory context compatible with pDC (null: the screen), owned by this object.
    BOOL CreateCompatibleDC(const CDC* pDC);
    // Deletes the context held, made here or borrowed; not a window context.
    BOOL DeleteDC();

    // Each answers the object selected before, as a permanent object when a wrapper
    // holds that handle, else as a temporary one; nullptr when nothing was selected
    // (a null or empty argument selects nothing).
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CBitmap* SelectObject(CBitmap* pBitmap);
    // A region given here is selected, and the answer is nullptr.
    CGdiObject* SelectObject(CGdiObject* pObject);
    // A region is copied into the clip region; the answer is its complexity
    // (SIMPLEREGION, ...) or ERROR.
    int SelectObject(CRgn* pRgn);
    // For a region handle the answer is the complexity, as the system gives it.
    HGDIOBJ SelectObject(HGDIOBJ hObject);
    CGdiObject* SelectStockObject(int nIndex);
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }

    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

    int IntersectClipRect(int x1, int y1, int x2, int y2)
    {
        return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
    }
    int IntersectClipRect(LPCRECT lpRect);
    // A null region removes the clipping.
    int SelectClipRgn(const CRgn* pRgn);
    int SelectClipRgn(const CRgn* pRgn, int nMode);
    int GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const { ::LPtoDP(m_hDC, lpPoints, nCount); }
    void LPtoDP(LPRECT lpRect) const { LPtoDP(reinterpret_cast<LPPOINT>(lpRect), 2); }
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const { ::DPtoLP(m_hDC, lpPoints, nCount); }
    void DPtoLP(LPRECT lpRect) const { DPtoLP(reinterpret_cast<LPPOINT>(lpRect), 2); }

    // A null source is allowed for raster operations that read none (PATCOPY, ...).
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, const CDC* pSrcDC, int xSrc, int ySrc,
                DWORD dwRop) const;
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, const CDC* pSrcDC, int xSrc, int ySrc,
                    int nSrcWidth, int nSrcHeight, DWORD dwRop) const;
    BOOL PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop) const
    {
        return ::PatBlt(m_hDC, x, y, nWidth, nHeight, dwRop);
    }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) const
    {
        return ::SetPixel(m_hDC, x, y, crColor);
    }

    void FillRect(LPCRECT lpRect, const CBrush* pBrush) const;
    void FrameRect(LPCRECT lpRect, const CBrush* pBrush) const;
    // As the framework does it: one opaque text-less output in the background colour,
    // which stays set to crColor afterwards.
    void FillSolidRect(LPCRECT lpRect, COLORREF crColor);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor);
    // A one-pixel frame: the top and left edges (without their last pixel) in
    // clrTopLeft, the right and bottom edges in clrBottomRight. Leaves the background
    // colour set to clrBottomRight, as FillSolidRect does.
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight);

    // The answer is the previous current position.
    POINT MoveTo(int x, int y);
    POINT MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Rectangle(int x1, int y1, int x2, int y2) const
    {
        return ::Rectangle(m_hDC, x1, y1, x2, y2);
    }
    BOOL Rectangle(LPCRECT lpRect) const;

    BOOL TextOut(int x, int y, LPCSTR lpszString, int nCount) const
    {
        return ::TextOutA(m_hDC, x, y, lpszString, nCount);
    }
    BOOL TextOut(int x, int y, const std::string& str) const
    {
        return TextOut(x, y, str.c_str(), static_cast<int>(str.size()));
    }
    BOOL ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCSTR lpszString, UINT nCount,
                    const INT* lpDxWidths) const
    {
        return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
    }
    SIZE TabbedTextOut(int x, int y, LPCSTR lpszString, int nCount, int nTabPositions,
                       const INT* lpnTabStopPositions, int nTabOrigin) const;
    int DrawText(LPCSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) const
    {
        return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
    }
    int DrawText(const std::string& str, LPRECT lpRect, UINT nFormat) const
    {
        return DrawText(str.c_str(), static_cast<int>(str.size()), lpRect, nFormat);
    }
    int DrawTextEx(LPSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat,
                   LPDRAWTEXTPARAMS lpDTParams) const
    {
        return ::DrawTextExA(m_hDC, lpszString, nCount, lpRect, nFormat, lpDTParams);
    }
    BOOL GrayString(const CBrush* pBrush, GRAYSTRINGPROC lpfnOutput, LPARAM lpData, int nCount,
                    int x, int y, int nWidth, int nHeight) const;
    int Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData) const
    {
        return ::Escape(m_hDC, nEscape, nCount, lpszInData, lpOutData);
    }
    SIZE GetTextExtent(LPCSTR lpszString, int nCount) const;
    SIZE GetTextExtent(const std::string& str) const
    {
        return GetTextExtent(str.c_str(), static_cast<int>(str.size()));
    }

    // The output and attribute contexts; both are the context held.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

protected:
    // A window context (BeginPaint, GetDC) taken by a holder that gives it back
    // itself: counted as live until GiveWindowContext.
    BOOL TakeWindowContext(HDC hDC);
    HDC GiveWindowContext();
    bool HoldsWindowContext() const { return m_hold == Hold::Window; }

private:
    enum class Hold { None, Borrowed, Made, Window };

    void SetHandle(HDC hDC, Hold hold);

    Hold m_hold = Hold::None;
};
