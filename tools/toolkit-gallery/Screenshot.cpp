/*
 * Captures a window's whole area, frame included, through its window DC into a 24-bit bottom-up
 * DIB section, then writes it as a BMP file: file header, info header, then the rows.
 */
#include "tools/toolkit-gallery/Screenshot.h"

#include <cstdio>
#include <vector>

namespace {

bool WriteBmp(const std::string& path, const BITMAPINFOHEADER& header, const void* bits,
              int bytes)
{
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    // The pixels follow the two headers, 14 + 40 = 54 bytes into the file.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + bytes;
    FILE* const out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                   std::fwrite(&header, sizeof header, 1, out) == 1 &&
                   std::fwrite(bits, bytes, 1, out) == 1;
    // fclose runs even after a failed write, and either failure makes the result false.
    written = std::fclose(out) == 0 && written;
    return written;
}

} // namespace

bool WriteWindowBmp(HWND window, const std::string& path)
{
    RECT frame;
    if (!GetWindowRect(window, &frame)) {
        return false;
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const HDC windowDc = GetWindowDC(window);
    const HDC memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool written = false;
    if (bitmap != nullptr) {
        const HGDIOBJ old = SelectObject(memoryDc, bitmap);
        BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
        GdiFlush();
        // Each row is padded to a multiple of 4 bytes: a width of 641 gives 1923 bytes, rounded up
        // to 1924.
        const int stride = (width * 3 + 3) & ~3;
        written = WriteBmp(path, info.bmiHeader, bits, stride * height);
        // The old bitmap goes back into the memory DC before the DIB section is deleted.
        SelectObject(memoryDc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return written;
}
