// The model's hidden notification window "wss cb": a top-level window that is never
// shown, the target of the mixer interface's change messages (MM_MIXM_CONTROL_CHANGE)
// and of the meter timer. It lives on the thread that creates it, so notices and
// ticks reach the model on that thread, between its other messages.
#pragma once

#include "mixer/model/MixerInterface.h"

#include <windows.h>

namespace krv5model {

class CNotificationWindow final : public INotificationWindow {
public:
    static constexpr char kTitle[] = "wss cb";

    CNotificationWindow() = default;
    ~CNotificationWindow() override;
    CNotificationWindow(const CNotificationWindow&) = delete;
    CNotificationWindow& operator=(const CNotificationWindow&) = delete;

    bool Create(INotificationTarget* target) override;
    bool Exists() const override { return window_ != nullptr; }
    uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(window_); }
    bool StartTimer(uint32_t id, uint32_t milliseconds) override;
    void StopTimer(uint32_t id) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    INotificationTarget* target_ = nullptr;
    UINT_PTR timerId_ = 0;  // the one timer the model runs; 0 when none
};

} // namespace krv5model
