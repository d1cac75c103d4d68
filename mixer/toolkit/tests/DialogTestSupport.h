// What the dialog, tab, edit and list tests share: a skinned dialog made in memory
// at a place in pixels, a plain or skinned window to open it from, message pumping
// and the pixels a window shows.
#pragma once

#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolDialog.h"
#include "mixer/toolkit/CoolMessages.h"

#include "platform/mfc/DialogTemplateBuilder.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace toolkittest {

inline void Pump()
{
    for (int round = 0; round < 3; ++round) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

inline void ParkPointer()
{
    SetCursorPos(1270, 1010);
}

// The pixels of a window's client area as it shows them now.
class Capture {
public:
    explicit Capture(HWND window)
    {
        RECT client = {};
        GetClientRect(window, &client);
        m_width = client.right;
        m_height = client.bottom;
        m_pixels.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = m_width;
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        const HDC screen = GetDC(window);
        const HDC memory = CreateCompatibleDC(screen);
        void* bits = nullptr;
        const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, m_width, m_height, screen, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* source = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            const uint32_t p = source[i];
            m_pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(window, screen);
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF At(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }

    // Pixels inside the rectangle within tolerance of the colour, per channel.
    int Count(COLORREF colour, int tolerance, RECT area) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                count += Near(At(x, y), colour, tolerance) ? 1 : 0;
            }
        }
        return count;
    }
    int Count(COLORREF colour, int tolerance) const
    {
        return Count(colour, tolerance, RECT{0, 0, m_width, m_height});
    }

    // Pixels tinted by the magenta colour key: a smoothed edge blended with it.
    int KeyTinted() const
    {
        int count = 0;
        for (const COLORREF p : m_pixels) {
            const int purple = std::min(GetRValue(p), GetBValue(p)) - GetGValue(p);
            count += purple > 60 ? 1 : 0;
        }
        return count;
    }

    static bool Near(COLORREF a, COLORREF b, int tolerance)
    {
        return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
               std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
               std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<COLORREF> m_pixels;
};

// A skinned dialog from an empty template in memory, created modeless at a place
// in pixels (a borderless popup, so its client area is the place).
class PlacedDialog : public CCoolDialog {
public:
    explicit PlacedDialog(CWnd* opener = nullptr) : CCoolDialog(opener) {}

    bool Open(HWND opener, const RECT& place, DWORD style = WS_POPUP | WS_VISIBLE)
    {
        CDialogTemplateBuilder builder(style, {0, 0, 100, 80}, "");
        builder.SetFont(8, "MS Shell Dlg");
        CWnd* parent = opener != nullptr ? CWnd::FromHandle(opener) : nullptr;
        if (!CreateIndirect(builder.GetTemplate(), parent)) {
            return false;
        }
        SetWindowPos(m_hWnd, HWND_TOPMOST, place.left, place.top, place.right - place.left,
                     place.bottom - place.top, SWP_NOACTIVATE);
        return true;
    }
    ~PlacedDialog() override
    {
        if (m_hWnd != nullptr) {
            DestroyWindow();
        }
    }

    int initCalls = 0;

protected:
    BOOL OnInitDialog() override
    {
        ++initCalls;
        return CCoolDialog::OnInitDialog();
    }
};

// A window of the toolkit that is no framework window: a scheme and its answers.
class SkinnedContainer {
public:
    SkinnedContainer()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        RegisterClassA(&windowClass); // once per program; a second call fails harmlessly
        window = CreateWindowExA(WS_EX_TOPMOST, kClass, "", WS_POPUP | WS_VISIBLE, 20, 20, 300,
                                 200, nullptr, nullptr, nullptr, this);
    }
    ~SkinnedContainer() { DestroyWindow(window); }
    SkinnedContainer(const SkinnedContainer&) = delete;
    SkinnedContainer& operator=(const SkinnedContainer&) = delete;

    CCoolColorScheme scheme;
    HWND window = nullptr;

private:
    static constexpr char kClass[] = "Krv5DialogTestContainer";

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<SkinnedContainer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        LRESULT result = 0;
        if (self != nullptr && CoolAnswerSchemeMessage(self->scheme, CoolRole::Container, window,
                                                       message, wParam, lParam, &result)) {
            return result;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

} // namespace toolkittest
