/*
 * Copies pixels from a GDI device context into an image file. WriteScreenImage and
 * WriteWindowImage each get a DC and a rectangle and pass them to WriteDcImage. WriteDcImage blits
 * the area into a 24-bit DIB section. It then either writes that out as a BMP through WriteBmp, or
 * converts the rows with TopDownRgb and hands them to WritePngFile. The path's extension, compared
 * without regard to case, chooses the format, and any other extension makes the writers return
 * false.
 */
#include "tools/screenshot/Screenshot.h"

#include "tools/screenshot/PngFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool WriteBmp(const std::string& path, const BITMAPINFOHEADER& header, const void* bits,
              int bytes)
{
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42; // "BM"
    // The pixels follow the two headers directly, so the offset is their combined size: 14 + 40 =
    // 54 bytes.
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

bool HasExtension(const std::string& path, const char* extension)
{
    // The path must be longer than the extension, so a path that is only ".png" does not count;
    // _stricmp lets ".PNG" match.
    const size_t length = std::strlen(extension);
    return path.size() > length &&
           _stricmp(path.c_str() + path.size() - length, extension) == 0;
}

// The 24-bit bottom-up rows of a BMP as top-down RGB bytes.
std::vector<uint8_t> TopDownRgb(const uint8_t* bits, int width, int height, int stride)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    // DIB rows run from bottom to top, with each pixel stored as blue, green, red. Reading from
    // the last row and swapping bytes 0 and 2 gives PNG's order.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* pixel = bits + static_cast<size_t>(stride) * y;
        for (int x = 0; x < width; ++x, pixel += 3) {
            rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return rgb;
}

// Copies width × height pixels at (x, y) of the source context into the file, as
// a 24-bit BMP or a PNG by the file's extension.
bool WriteDcImage(HDC source, int x, int y, int width, int height, const std::string& path)
{
    if (width <= 0 || height <= 0 || !IsScreenshotPath(path)) {
        return false;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // The DIB section exposes its pixels through bits, and the memory DC is what BitBlt draws
    // into.
    const HDC memoryDc = CreateCompatibleDC(source);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool written = false;
    if (bitmap != nullptr) {
        const HGDIOBJ old = SelectObject(memoryDc, bitmap);
        BitBlt(memoryDc, 0, 0, width, height, source, x, y, SRCCOPY);
        // GDI may batch drawing calls, so the blit is flushed before the bits are read.
        GdiFlush();
        // DIB rows are padded to a multiple of 4 bytes: width 101 gives 303 bytes, padded to 304,
        // while width 100 stays at 300.
        const int stride = (width * 3 + 3) & ~3;
        if (HasExtension(path, ".png")) {
            written = WritePngFile(path, width, height,
                                   TopDownRgb(static_cast<const uint8_t*>(bits), width, height,
                                              stride));
        } else {
            written = WriteBmp(path, info.bmiHeader, bits, stride * height);
        }
        // The bitmap is selected out of the memory DC before it is deleted.
        SelectObject(memoryDc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDc);
    return written;
}

} // namespace

bool IsScreenshotPath(const std::string& path)
{
    return HasExtension(path, ".bmp") || HasExtension(path, ".png");
}

bool WriteWindowImage(HWND window, const std::string& path)
{
    RECT frame;
    // The window DC covers the whole window, frame included, with its origin at the window's
    // top-left corner. Copying therefore starts at (0, 0) and uses the size from GetWindowRect.
    if (!GetWindowRect(window, &frame)) {
        return false;
    }
    const HDC windowDc = GetWindowDC(window);
    const bool written = WriteDcImage(windowDc, 0, 0, frame.right - frame.left,
                                    frame.bottom - frame.top, path);
    ReleaseDC(window, windowDc);
    return written;
}

bool WriteScreenImage(const std::string& path)
{
    const HDC screen = GetDC(nullptr);
    // The virtual screen spans every monitor, and its origin can be negative when a monitor lies
    // left of or above the primary one.
    const bool written =
        WriteDcImage(screen, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                   GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), path);
    ReleaseDC(nullptr, screen);
    return written;
}
