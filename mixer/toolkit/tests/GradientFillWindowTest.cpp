// A real window on the display: msimg32's GradientFill, loaded at run time as the
// toolkit loads it, paints the client area, and the pixels are read back from the
// screen. Shows that windows, painting and pixel capture work where tests run.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {

// The window's client area and the captured bitmap share this size, so pixel column x is a
// position along the gradient: 256 columns, about one step of red and blue per column.
constexpr int kWidth = 256;
constexpr int kHeight = 32;

using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// Returns null when the library or its export is missing. The test asserts on that before any
// window opens, and painting then skips the call rather than jumping to null.
GradientFillFn LoadGradientFill()
{
    HMODULE msimg32 = LoadLibraryA("msimg32.dll");
    if (msimg32 == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<GradientFillFn>(
        reinterpret_cast<void*>(GetProcAddress(msimg32, "GradientFill")));
}

// Red on the left edge, blue on the right.
void PaintGradient(HDC dc)
{
    // Static, so the lookup runs only once, on the first paint.
    static const GradientFillFn gradientFill = LoadGradientFill();
    TRIVERTEX vertices[2] = {};
    vertices[0].x = 0;
    vertices[0].y = 0;
    // TRIVERTEX channels are 16-bit, and 0xFF00 puts 0xFF in the top byte, which is the full 8-bit
    // value once drawn. Green stays 0 at both vertices, which the test checks on every pixel.
    vertices[0].Red = 0xFF00;
    vertices[1].x = kWidth;
    vertices[1].y = kHeight;
    vertices[1].Blue = 0xFF00;
    // Indexes into vertices: upper-left is vertex 0 and lower-right is vertex 1. In the horizontal
    // mode the colour changes only with x.
    GRADIENT_RECT rect = {0, 1};
    if (gradientFill != nullptr) {
        gradientFill(dc, vertices, 2, &rect, 1, GRADIENT_FILL_RECT_H);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintGradient(dc);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Pixel {
    int red, green, blue;
};

std::vector<Pixel> CaptureRow(HWND window, int y)
{
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the bitmap top-down, so row y begins at y * kWidth in the bits.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    // Copies from the window's DC, which is what the display shows at the window's place now.
    BitBlt(memoryDc, 0, 0, kWidth, kHeight, windowDc, 0, 0, SRCCOPY);
    // Makes sure the copy has reached the DIB bits before they are read.
    GdiFlush();

    std::vector<Pixel> row;
    const auto* pixels = static_cast<const uint32_t*>(bits) + y * kWidth;
    for (int x = 0; x < kWidth; ++x) {
        // A 32-bit DIB pixel read as a little-endian uint32 is 0x00RRGGBB, so red comes from bits
        // 16-23 and blue from the low byte.
        const uint32_t p = pixels[x];
        row.push_back({static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                       static_cast<int>(p & 0xFF)});
    }
    SelectObject(memoryDc, old);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    ReleaseDC(window, windowDc);
    return row;
}

TEST(GdiOnTheDisplay, GradientFillPaintsAWindowThatCanBeReadBack)
{
    ASSERT_NE(LoadGradientFill(), nullptr) << "msimg32.dll!GradientFill is missing";

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Krv5GradientProbe";
    ASSERT_NE(RegisterClassA(&windowClass), 0);

    HWND window = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "gradient",
                                  WS_POPUP | WS_VISIBLE, 40, 40, kWidth, kHeight, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // UpdateWindow sends WM_PAINT straight to the window procedure. The loop after it drains
    // whatever else is queued.
    UpdateWindow(window);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }

    const std::vector<Pixel> row = CaptureRow(window, kHeight / 2);
    DestroyWindow(window);

    const Pixel left = row.front();
    const Pixel middle = row[kWidth / 2];
    const Pixel right = row.back();
    EXPECT_GT(left.red, 240);
    EXPECT_LT(left.blue, 15);
    EXPECT_LT(right.red, 15);
    EXPECT_GT(right.blue, 240);
    // Column 128 of 256 lies halfway, so each channel should be near half of 255.
    EXPECT_NEAR(middle.red, 127, 12);
    EXPECT_NEAR(middle.blue, 127, 12);
    for (const Pixel& p : row) {
        EXPECT_LT(p.green, 8);
    }
    // ASSERT rather than EXPECT stops at the first column out of order instead of reporting every
    // column after it.
    for (int x = 1; x < kWidth; ++x) {
        ASSERT_LE(row[x].red, row[x - 1].red) << "red must fall from left to right, x=" << x;
        ASSERT_GE(row[x].blue, row[x - 1].blue) << "blue must rise from left to right, x=" << x;
    }
}

} // namespace
