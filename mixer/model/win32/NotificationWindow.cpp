/*
 * Creates the hidden window through which the mixer's change messages and the meter timer reach an
 * INotificationTarget, and dispatches them. Create registers a process-wide window class and
 * passes this object as the creation parameter; WindowProc stores it in GWLP_USERDATA on
 * WM_NCCREATE and looks it up for every later message. Change notices go to OnMixerControlChange,
 * ticks of the one recorded timer to OnMeterTimer, and all else to DefWindowProcA. StartTimer
 * fails until Create has succeeded.
 */
#include "mixer/model/win32/NotificationWindow.h"

#include <mmsystem.h>

namespace krv5model {

namespace {

constexpr char kClassName[] = "KRV5WssCallback";

// One class for every model of the process; registering it again is harmless.
bool RegisterWindowClass(WNDPROC procedure)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    // When another object registered the class first, RegisterClassA fails with
    // ERROR_CLASS_ALREADY_EXISTS, which counts as success.
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

CNotificationWindow::~CNotificationWindow()
{
    if (window_) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);  // no message reaches the model from here on
        DestroyWindow(window_);
    }
}

bool CNotificationWindow::Create(INotificationTarget* target)
{
    // A second Create, a null target or a failed class registration returns false without making a
    // window.
    if (window_ || !target || !RegisterWindowClass(&CNotificationWindow::WindowProc)) {
        return false;
    }
    // The target is set before the window exists so the procedure sees it from the window's first
    // message.
    target_ = target;
    window_ = CreateWindowExA(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (!window_) {
        // Clearing the target on failure leaves the object as it was before Create, so Create may
        // be tried again.
        target_ = nullptr;
    }
    return window_ != nullptr;
}

bool CNotificationWindow::StartTimer(uint32_t id, uint32_t milliseconds)
{
    if (!window_ || SetTimer(window_, id, milliseconds, nullptr) == 0) {
        return false;
    }
    // Only the last started id is remembered; WM_TIMER for any other id goes to DefWindowProcA.
    timerId_ = id;
    return true;
}

void CNotificationWindow::StopTimer(uint32_t id)
{
    if (window_) {
        KillTimer(window_, id);
    }
    // Stopping an id other than the remembered one leaves the remembered one in place.
    if (id == timerId_) {
        timerId_ = 0;
    }
}

LRESULT CALLBACK CNotificationWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE carries CreateWindowExA's last argument, this object; storing it here lets the
    // lookup below find it for every later message.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CNotificationWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && self->target_) {
        switch (message) {
        case MM_MIXM_CONTROL_CHANGE:
            // wParam: the mixer handle, lParam: the control id. Another handle's notice
            // gets the default processing.
            if (self->target_->OnMixerControlChange(static_cast<MixerHandle>(wParam), static_cast<uint32_t>(lParam))) {
                // Handled only when the target accepts the notice for its own handle.
                return 0;
            }
            break;
        case WM_TIMER:
            // A tick is passed on only while a timer is recorded and its id matches, so a WM_TIMER
            // still queued after StopTimer is ignored here.
            if (self->timerId_ != 0 && wParam == self->timerId_) {
                self->target_->OnMeterTimer();
                return 0;
            }
            break;
        default:
            break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace krv5model
