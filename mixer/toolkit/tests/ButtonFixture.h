// Skinned buttons in a real window: a framework parent that lends a one-colour
// background picture, answers for its scheme's colours and records the commands its
// own handling sees; buttons made in it with a known flat scheme; their pixels read
// back from the screen.
#pragma once

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolButton.h"
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolMessages.h"
#include "mixer/toolkit/tests/Surface.h"

#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace buttontest {

// The fixture's own colours, compared exactly against pixels read back from the screen.
constexpr COLORREF kBackdrop = RGB(30, 60, 90);
constexpr COLORREF kFace = RGB(90, 70, 50);
constexpr COLORREF kLuminance = RGB(40, 120, 200);
constexpr COLORREF kText = RGB(250, 230, 120);
// Render modes: derive only (flat, solid fills), and with blending.
constexpr DWORD kFlatMode = CCoolColorScheme::kRenderDerive;
constexpr DWORD kFlatBlendMode = kFlatMode | CCoolColorScheme::kRenderBlend;
// The pointer is moved here before and after each test, so every test starts with the pointer in
// the same place.
constexpr POINT kParked = {1270, 1010};

// A topmost popup at (100,100), 400 by 300, so no other window covers the buttons when a Shot
// copies from the screen.
class Parent : public CWnd {
public:
    struct Command {
        UINT id;
        UINT code;
    };
    std::vector<Command> commands; // those the parent's own handling saw
    CCoolColorScheme scheme;       // answers WM_COOL_GETCOLOR

    BOOL Open()
    {
        return CreateEx(WS_EX_TOPMOST, nullptr, TEXT("buttons"), WS_POPUP | WS_VISIBLE, 100, 100,
                        400, 300, nullptr, nullptr);
    }
    // The commands of that code (from that control, unless 0).
    int CountOf(UINT code, UINT id = 0) const
    {
        int count = 0;
        for (const Command& c : commands) {
            count += c.code == code && (id == 0 || c.id == id) ? 1 : 0;
        }
        return count;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_COOL_GETBKBITMAP:
            *reinterpret_cast<CCoolBitmap**>(lParam) = &Picture();
            return 1;
        case WM_COOL_GETBKRECT:
            ::GetClientRect(m_hWnd, reinterpret_cast<RECT*>(lParam));
            ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(lParam), 2);
            return 1;
        case WM_COOL_GETCOLOR:
            scheme.GetColor(static_cast<int>(wParam), reinterpret_cast<COLORREF*>(lParam));
            return 1;
        // No erase and a paint that only blits the picture, so the window shows exactly the
        // picture buttons are given.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = ::BeginPaint(m_hWnd, &paint);
            Picture().Draw(dc, 0, 0);
            ::EndPaint(m_hWnd, &paint);
            return 0;
        }
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Only commands the framework routing reports as unhandled are recorded.
        const BOOL taken = CWnd::OnCommand(wParam, lParam);
        if (!taken) {
            commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        }
        return taken;
    }

private:
    CCoolBitmap& Picture()
    {
        // Built once at the client size, compatible with the screen, and filled with kBackdrop.
        // The memory DC deselects the bitmap before it goes away, so the picture keeps it.
        if (m_picture.IsEmpty()) {
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            const HDC screen = ::GetDC(nullptr);
            m_picture.CreateCompatible(screen, client.right, client.bottom);
            ::ReleaseDC(nullptr, screen);
            CDC memory;
            memory.CreateCompatibleDC(nullptr);
            const HGDIOBJ old = memory.SelectObject(static_cast<HGDIOBJ>(m_picture.Handle()));
            memory.FillSolidRect(&client, kBackdrop);
            memory.SelectObject(old);
        }
        return m_picture;
    }

    CCoolBitmap m_picture;
};

// A button's pixels as the screen shows them.
class Shot {
public:
    explicit Shot(HWND window)
    {
        ::UpdateWindow(window);
        RECT client;
        ::GetClientRect(window, &client);
        m_width = client.right;
        m_height = client.bottom;
        m_surface = std::make_unique<toolkittest::Surface>(m_width, m_height, RGB(1, 2, 3));
        const HDC dc = ::GetDC(window);
        ::BitBlt(m_surface->Dc(), 0, 0, m_width, m_height, dc, 0, 0, SRCCOPY);
        ::ReleaseDC(window, dc);
    }
    COLORREF At(int x, int y) const { return m_surface->At(x, y); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count(COLORREF colour) const
    {
        int count = 0;
        ForEach([&](int, int, COLORREF c) { count += c == colour ? 1 : 0; });
        return count;
    }
    // The smallest rectangle holding every pixel of the colour (empty when none).
    RECT Bounds(COLORREF colour) const
    {
        // Starts inverted, so the first matching pixel sets all four edges. With no match, left
        // stays at or above right. Pixels at (3,4) and (7,5) give {3,4,8,6}.
        RECT bounds = {m_width, m_height, 0, 0};
        ForEach([&](int x, int y, COLORREF c) {
            if (c == colour) {
                bounds = {std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                          std::max<LONG>(bounds.right, x + 1), std::max<LONG>(bounds.bottom, y + 1)};
            }
        });
        return bounds;
    }
    // The longest horizontal run of the colour: an underline shows as a long one.
    int LongestRun(COLORREF colour) const
    {
        int longest = 0;
        for (int y = 0; y < m_height; ++y) {
            // The run restarts on each row and at each other colour, so a row X X . X X X gives 3.
            int run = 0;
            for (int x = 0; x < m_width; ++x) {
                run = At(x, y) == colour ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    }
    bool Equals(const Shot& other) const
    {
        // Different sizes are unequal; otherwise every pixel must match.
        if (other.m_width != m_width || other.m_height != m_height) {
            return false;
        }
        bool same = true;
        ForEach([&](int x, int y, COLORREF c) { same = same && other.At(x, y) == c; });
        return same;
    }

private:
    template <class F>
    void ForEach(F&& f) const
    {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                f(x, y, At(x, y));
            }
        }
    }

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<toolkittest::Surface> m_surface;
};

inline void Pump()
{
    MSG message;
    // Dispatches everything queued, so creation, destruction and posted work finish before pixels
    // are read.
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

inline void Repaint(HWND window)
{
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
}

inline COLORREF Colour(HWND button, int role)
{
    // Stays 0 if the button does not answer.
    COLORREF colour = 0;
    ::SendMessageA(button, WM_COOL_GETCOLOR, static_cast<WPARAM>(role),
                   reinterpret_cast<LPARAM>(&colour));
    return colour;
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::SetCursorPos(kParked.x, kParked.y);
        // An ASSERT here stops the test when the parent cannot be made.
        ASSERT_TRUE(m_parent.Open());
        ::SetForegroundWindow(m_parent);
        Pump();
    }
    void TearDown() override
    {
        ::SetCursorPos(kParked.x, kParked.y);
        // The buttons are released before their parent is destroyed; Pump then drains what is left
        // so nothing reaches the next test.
        m_buttons.clear();
        m_parent.DestroyWindow();
        Pump();
    }

    // A button of class T in the parent, with the test scheme in render mode.
    template <class T = CCoolButton>
    T& Make(const char* caption, DWORD style, RECT place, DWORD renderMode = kFlatMode)
    {
        auto button = std::make_unique<T>();
        // Ids run 1000, 1001 and so on in creation order, so CountOf can tell the buttons apart
        // and never meets id 0.
        const UINT id = 1000 + static_cast<UINT>(m_buttons.size());
        EXPECT_TRUE(button->Create(caption, style | WS_CHILD | WS_VISIBLE, place, &m_parent, id));
        const HWND window = *button;
        ::SendMessageA(window, WM_COOL_SETRENDERMODE, 0, static_cast<LPARAM>(renderMode));
        ::SendMessageA(window, WM_COOL_SETCOLOR, CCoolColorScheme::kFace, kFace);
        ::SendMessageA(window, WM_COOL_SETCOLOR, CCoolColorScheme::kLuminance, kLuminance);
        ::SendMessageA(window, WM_COOL_SETCOLOR, CCoolColorScheme::kText, kText);
        const POINT light = {0, 0};
        ::SendMessageA(window, WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&light));
        T& made = *button;
        m_buttons.push_back(std::move(button));
        Repaint(window);
        return made;
    }

    Parent m_parent;
    // Owns every made button until TearDown; held as CWnd so buttons of any class fit.
    std::vector<std::unique_ptr<CWnd>> m_buttons;
};

} // namespace buttontest
