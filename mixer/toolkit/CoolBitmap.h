// CCoolBitmap: a cached off-screen drawing. Outside the NT family it gives up its
// GDI handle after every draw and keeps only its pixels, since those systems have
// few graphics handles to spare; the handle is made again at the next draw.
#pragma once

#include "platform/mfc/Bitmap.h"

#include <windows.h>

class CCoolBitmap {
public:
    explicit CCoolBitmap(bool keep = false);
    virtual ~CCoolBitmap();
    CCoolBitmap(const CCoolBitmap&) = delete;
    CCoolBitmap& operator=(const CCoolBitmap&) = delete;

    // Takes ownership of a device-dependent bitmap (freeing what was held). FALSE,
    // keeping what was held, for a handle that is no bitmap.
    BOOL Attach(HBITMAP bitmap);
    // A bitmap compatible with the context, width × height.
    BOOL CreateCompatible(HDC dc, int width, int height);
    // The handle to draw into, made again from the kept pixels where needed.
    HBITMAP Handle();
    bool HasHandle() const { return m_bitmap.GetSafeHandle() != nullptr; }
    bool HasKeptPixels() const { return m_description.bmBits != nullptr; }
    bool IsEmpty() const { return !HasHandle() && !HasKeptPixels(); }

    int Width() const;
    int Height() const;
    int BitsPerPixel() const;

    void Prepare();
    void Release(bool refresh);

    BOOL Draw(HDC dc, int x, int y, int width = 0, int height = 0, int sourceX = 0,
              int sourceY = 0, int sourceWidth = 0, int sourceHeight = 0,
              DWORD rop = SRCCOPY);
    BOOL Draw(HDC dc, const RECT& destination, const RECT& source, DWORD rop = SRCCOPY);
    BOOL DrawKeyed(HDC dc, int x, int y, COLORREF key);
    BOOL DrawBlended(HDC dc, BYTE constantAlpha, int x, int y, int width = 0, int height = 0,
                     int sourceX = 0, int sourceY = 0, int sourceWidth = 0,
                     int sourceHeight = 0, BYTE alphaFormat = 0);

    void Free();

    // Under Wine the system is always NT; tests force the other family here.
    // 0: as the system reports, 1: NT family, 2: not NT.
    static void SetTestFamily(int family);
    static bool IsNtFamily();

private:
    BITMAP Description() const;
    bool GivesUpHandle() const { return !m_keep && !IsNtFamily(); }

    CBitmap m_bitmap;
    bool m_keep;
    BITMAP m_description = {};
};
