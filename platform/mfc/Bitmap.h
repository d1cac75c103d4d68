// A device-dependent bitmap (or a DIB section): cached faces and backgrounds.
#pragma once

#include "platform/mfc/GdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP hBitmap) { return FromHandleAs<CBitmap>(hBitmap); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }

    // From the program's bitmap resources (the application's instance, else the
    // program's module), by name or by id.
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    BOOL LoadBitmap(UINT nIDResource);

    // A null context stands for the screen.
    BOOL CreateCompatibleBitmap(const CDC* pDC, int nWidth, int nHeight);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(const BITMAP* lpBitmap);
    // Not in the classic framework's bitmap class: a DIB section whose pixels the
    // program reads and writes directly (*ppvBits).
    BOOL CreateDIBSection(const CDC* pDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits);

    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const
    {
        return static_cast<DWORD>(::GetBitmapBits(*this, static_cast<LONG>(dwCount), lpBits));
    }
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits)
    {
        return static_cast<DWORD>(::SetBitmapBits(*this, dwCount, lpBits));
    }
};
