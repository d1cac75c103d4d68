#include "mixer/model/tests/win32/MessagePump.h"

namespace krv5model::test {

void PumpPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds, HANDLE object)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (done()) {
            return true;
        }
        const DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds) {
            return false;
        }
        MsgWaitForMultipleObjects(object ? 1 : 0, object ? &object : nullptr, FALSE, milliseconds - spent,
                                  QS_ALLINPUT);
    }
}

} // namespace krv5model::test
