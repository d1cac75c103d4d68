// A 32-bit top-down DIB in its own memory context, for tests that draw into
// memory and read the pixels back.
#pragma once

#include <windows.h>

#include <cstdint>

namespace toolkittest {

class Surface {
public:
    // Only the width is kept, because At needs it as the row stride, and 32-bit rows need no
    // padding. The negative height below makes row 0 the top.
    Surface(int width, int height, COLORREF fill) : m_width(width)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // A memory DC compatible with the screen. The DIB section selected into it is what drawing
        // through Dc() writes to.
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        Fill({0, 0, width, height}, fill);
    }
    // The old bitmap goes back in first, because a bitmap still selected into a DC cannot be
    // deleted.
    ~Surface()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return m_dc; }
    void Fill(RECT rect, COLORREF colour) const
    {
        const HBRUSH brush = CreateSolidBrush(colour);
        FillRect(m_dc, &rect, brush);
        DeleteObject(brush);
    }
    COLORREF At(int x, int y) const
    {
        // GDI may batch drawing calls, and flushing makes them reach the bits before the pixel is
        // read. The channels are then moved from the DIB's 0x00RRGGBB order into a COLORREF.
        GdiFlush();
        const uint32_t p = static_cast<const uint32_t*>(m_bits)[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_width;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    void* m_bits = nullptr;
};

} // namespace toolkittest
