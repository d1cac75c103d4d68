// CCoolDC: the device context every skinned window draws through. Adds msimg32's
// gradient fill, constant-alpha blend and colour-keyed copy (loaded at run time,
// each with a fallback of our own) and the lit-face gradient FillGradient.
#pragma once

#include "platform/mfc/Dc.h"

#include <windows.h>

class CCoolDC : public CDC {
public:
    // FillGradient modes.
    static constexpr int kRadialGradient = 0;
    static constexpr int kCornerGradient = 1;

    // Platform classes as GetVersionExA reports them.
    static constexpr int kPlatformOther = 1;
    static constexpr int kPlatformWin95 = 2;
    static constexpr int kPlatformWin95Osr = 3; // 4.1 to 4.10 (Windows 98)
    static constexpr int kPlatformWin9xOther = 4;
    static constexpr int kPlatformNT = 5;

    CCoolDC();
    // A paint still running ends here.
    ~CCoolDC() override;
    CCoolDC(const CCoolDC&) = delete;
    CCoolDC& operator=(const CCoolDC&) = delete;

    // The context of the window's BeginPaint, held (and counted as live) until
    // EndWindowPaint. FALSE while this object holds a context.
    BOOL BeginWindowPaint(HWND window);
    void EndWindowPaint();
    const PAINTSTRUCT& PaintRecord() const { return m_paint; }

    BOOL GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                      ULONG mode) const;
    BOOL AlphaBlend(int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, BYTE alphaFormat, BYTE constantAlpha) const;
    BOOL TransparentBlt(int x, int y, int width, int height, HDC source, int sourceX,
                        int sourceY, int sourceWidth, int sourceHeight, COLORREF key) const;

    // The lit face: outer colour at the border, light colour at the light point.
    // A given light point is clamped 2 pixels inside the rectangle and written back.
    BOOL FillGradient(const RECT& rect, COLORREF outer, COLORREF light, POINT* lightPoint,
                      int mode) const;

    // What the shared state is now (for the toolkit's tests and diagnostics).
    static int PlatformClass();
    static bool LibraryLoaded();
    static bool UsesOwnGradient();
    static bool UsesOwnColourKey();
    static int LiveObjects();

    // Under Wine msimg32 always loads and the system always reports NT, so tests
    // force the other paths. Takes effect at the next load (no object alive).
    struct TestOverrides {
        bool libraryMissing = false;
        int platformClass = 0; // 0: as the system reports
    };
    static void SetTestOverrides(const TestOverrides& overrides);

private:
    static void LoadLibraryFunctions();
    static void FreeLibraryFunctions();

    BOOL FillLightBand(const RECT& rect, COLORREF outer, COLORREF light) const;
    BOOL FillCornerGradient(const RECT& rect, COLORREF outer, COLORREF light,
                            POINT point) const;
    BOOL FillRadialGradient(const RECT& rect, COLORREF outer, COLORREF light,
                            POINT point) const;

    HWND m_window = nullptr;
    PAINTSTRUCT m_paint = {};
};
