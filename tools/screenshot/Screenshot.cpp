#include "tools/screenshot/Screenshot.h"

#include <cstdio>

namespace {

bool WriteBmp(const std::string& path, const BITMAPINFOHEADER& header, const void* bits,
              int bytes)
{
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + bytes;
    FILE* const out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                   std::fwrite(&header, sizeof header, 1, out) == 1 &&
                   std::fwrite(bits, bytes, 1, out) == 1;
    written = std::fclose(out) == 0 && written;
    return written;
}

// Copies width × height pixels at (x, y) of the source context into a 24-bit BMP file.
bool WriteDcBmp(HDC source, int x, int y, int width, int height, const std::string& path)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const HDC memoryDc = CreateCompatibleDC(source);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool written = false;
    if (bitmap != nullptr) {
        const HGDIOBJ old = SelectObject(memoryDc, bitmap);
        BitBlt(memoryDc, 0, 0, width, height, source, x, y, SRCCOPY);
        GdiFlush();
        const int stride = (width * 3 + 3) & ~3;
        written = WriteBmp(path, info.bmiHeader, bits, stride * height);
        SelectObject(memoryDc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    return written;
}

} // namespace

bool WriteWindowBmp(HWND window, const std::string& path)
{
    RECT frame;
    if (!GetWindowRect(window, &frame)) {
        return false;
    }
    const HDC windowDc = GetWindowDC(window);
    const bool written = WriteDcBmp(windowDc, 0, 0, frame.right - frame.left,
                                    frame.bottom - frame.top, path);
    ReleaseDC(window, windowDc);
    return written;
}

bool WriteScreenBmp(const std::string& path)
{
    const HDC screen = GetDC(nullptr);
    const bool written =
        WriteDcBmp(screen, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                   GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), path);
    ReleaseDC(nullptr, screen);
    return written;
}
