// Mixer-bound controls in real windows over a scripted mixer: a framework parent that
// lends a one-colour background, records the clicks its own handling sees and the
// change notifications of its buttons; and a scripted card with the lines they bind to.
#pragma once

#include "mixer/controls/MixerButton.h"
#include "mixer/model/tests/ModelFixture.h"
#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolMessages.h"

#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <vector>

namespace boundtest {

using namespace krv5model::test;

// Controls of the scripted card.
enum : uint32_t {
    kStereoLine = 0x10,
    kStereoVolume = 0x1A,
    kStereoMute = 0x1B, // two channels
    kMonoLine = 0x14,
    kMonoVolume = 0x4A,
    kMonoMute = 0x4B,
    kLockedLine = 0x15,
    kLockedMute = 0x5B, // carries the disabled bit
    kRecordLine = 0x20,
    kSource = 0x22, // a MUX of three items
};

inline std::vector<FakeDevice> BoundCard()
{
    FakeDestination master{{kStereoLine, "Master", "Master Volume", 2,
                            {{kStereoVolume, kVolume, 0, 0, "Volume"}, {kStereoMute, kMute, 0, 0, "Mute"}}},
                           {}};
    master.sources = {
        FakeLine{kMonoLine, "Mic", "Microphone", 1,
                 {{kMonoVolume, kVolume, 0, 0, "Mic Volume"}, {kMonoMute, kMute, 0, 0, "Mic Mute"}}},
        FakeLine{kLockedLine, "Aux", "Aux", 2,
                 {{kLockedMute, kMute, krv5model::kControlDisabled, 0, "Aux Mute"}}},
    };
    FakeDestination record{{kRecordLine, "Rec", "Recording Control", 2,
                            {{kSource, kMux, krv5model::kControlUniform | krv5model::kControlMultiple, 3,
                              "Source"}}},
                           {}};
    FakeDevice card;
    card.destinations = {master, record};
    return {card};
}

inline void Pump()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

class Parent : public CWnd {
public:
    static constexpr COLORREF kBackdrop = RGB(30, 60, 90);

    struct Command {
        UINT id;
        UINT code;
    };
    struct Notification {
        WPARAM wParam;
        CMixerButton::NotifyRecord record;
    };

    BOOL Open(int width = 400, int height = 300)
    {
        return CreateEx(WS_EX_TOPMOST, nullptr, TEXT("bound"), WS_POPUP | WS_VISIBLE, 100, 100,
                        width, height, nullptr, nullptr);
    }
    CCoolBitmap* LentPicture() { return &Picture(); }

    std::vector<Command> commands;           // those the parent's own handling saw
    std::vector<Notification> notifications; // kControlChangedCode
    std::vector<UINT> scrolls;               // WM_VSCROLL and WM_HSCROLL of its sliders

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
        case WM_ERASEBKGND:
            return 1;
        case WM_VSCROLL:
        case WM_HSCROLL:
            scrolls.push_back(message);
            return 0;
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
        const BOOL taken = CWnd::OnCommand(wParam, lParam);
        if (!taken) {
            commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        }
        return taken;
    }
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == CMixerButton::kControlChangedCode) {
            notifications.push_back({wParam, *reinterpret_cast<const CMixerButton::NotifyRecord*>(lParam)});
        }
        return CWnd::OnNotify(wParam, lParam, result);
    }

private:
    CCoolBitmap& Picture()
    {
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

// The scripted card opened, and a parent window for the controls. The rig is made
// first so that it outlives every control the test registers with it.
class BoundControlsTest : public ::testing::Test {
protected:
    BoundControlsTest() : rig(BoundCard()) {}

    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        ::SetCursorPos(1270, 1010); // no hover
        ASSERT_TRUE(rig.OpenCard());
        ASSERT_TRUE(parent.Open());
    }

    krv5model::MixerControlRecord& Record(uint32_t controlId)
    {
        krv5model::MixerControlRecord* record = nullptr;
        EXPECT_TRUE(rig.model->FindControl(controlId, &record));
        return *record;
    }
    // The volume controls' resolution, as the device describes it.
    void SetSteps(uint32_t controlId, uint32_t steps) { Record(controlId).info.Metrics.cSteps = steps; }

    ModelRig rig;
    Parent parent;
};

} // namespace boundtest
