// A real top-level window for control tests: it lends a background picture of one
// known colour (as a skinned container does), answers WM_MEASUREITEM for owner-drawn
// children, and reads its children's pixels back from the screen.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/tests/Surface.h"

#include "platform/mfc/Wnd.h"

#include <windows.h>

#include <memory>

namespace toolkittest {

// Runs everything queued, paints included.
inline void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A font without smoothing, so that text pixels have exactly the colour drawn.
inline HFONT CreateCrispFont(int height = -13)
{
    return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, "Tahoma");
}

// The window's client area as it is on the screen now.
inline std::unique_ptr<Surface> Capture(HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    auto surface = std::make_unique<Surface>(client.right, client.bottom, RGB(1, 2, 3));
    const HDC dc = GetDC(window);
    BitBlt(surface->Dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    return surface;
}

// How many pixels of the rectangle have exactly this colour.
inline int CountColour(const Surface& surface, RECT area, COLORREF colour)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            count += surface.At(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

class ControlHost {
public:
    static constexpr COLORREF kErase = RGB(20, 30, 40);   // the window's own background
    static constexpr COLORREF kPicture = RGB(0, 140, 60); // the background it lends

    ControlHost(int width, int height)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        windowClass.hbrBackground = m_eraseBrush;
        RegisterClassA(&windowClass);
        m_window = CreateWindowExA(WS_EX_TOPMOST, kClass, "", WS_POPUP | WS_VISIBLE, 100, 100,
                                   width, height, nullptr, nullptr, nullptr, this);
        const HDC screen = GetDC(nullptr);
        m_picture.CreateCompatible(screen, width, height);
        ReleaseDC(nullptr, screen);
        const Surface fill(width, height, kPicture);
        const HDC memory = CreateCompatibleDC(fill.Dc());
        const HGDIOBJ old = SelectObject(memory, m_picture.Handle());
        BitBlt(memory, 0, 0, width, height, fill.Dc(), 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        Pump();
    }
    ~ControlHost()
    {
        DestroyWindow(m_window);
        UnregisterClassA(kClass, GetModuleHandleA(nullptr));
        DeleteObject(m_eraseBrush);
    }
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    HWND Window() const { return m_window; }
    CWnd* Parent() const { return CWnd::FromHandle(m_window); }
    // Whether the window answers for its background.
    bool lendsPicture = true;

private:
    static constexpr char kClass[] = "Krv5ControlHost";

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams));
        }
        auto* host = reinterpret_cast<ControlHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (host != nullptr && host->lendsPicture && message == WM_COOL_GETBKBITMAP) {
            *reinterpret_cast<CCoolBitmap**>(lParam) = &host->m_picture;
            return 1;
        }
        if (host != nullptr && host->lendsPicture && message == WM_COOL_GETBKRECT) {
            GetClientRect(window, reinterpret_cast<RECT*>(lParam));
            MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(lParam), 2);
            return 1;
        }
        if (message == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
            return TRUE;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HBRUSH m_eraseBrush = CreateSolidBrush(kErase);
    CCoolBitmap m_picture;
    HWND m_window = nullptr;
};

} // namespace toolkittest
