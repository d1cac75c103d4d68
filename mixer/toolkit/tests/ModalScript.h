// Driving modal windows from a test: a step posted before a modal window opens runs
// inside that window's own message loop, where it finds the window, looks at it and
// closes it with one of its buttons. No timers: the step is the next message taken.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <string>

namespace toolkittest {

class ModalScript {
public:
    // Inspects the open modal window and names the button that closes it.
    using Answer = std::function<int(HWND window)>;

    ModalScript()
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClass;
        RegisterClassA(&windowClass); // once per program; a second call fails harmlessly
        m_window = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, this);
    }
    ~ModalScript() { DestroyWindow(m_window); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // Runs open, which opens a modal window owned by owner; while it is up, answer
    // looks at it and names the button that closes it.
    void While(HWND owner, const Answer& answer, const std::function<void()>& open)
    {
        m_steps.push_back([owner, answer] {
            const HWND window = OwnedModal(owner);
            if (window == nullptr) {
                ADD_FAILURE() << "no modal window opened";
                return;
            }
            Press(window, answer(window));
        });
        PostMessageA(m_window, kRunStep, 0, 0);
        open();
    }

    // The enabled dialog-class window that owner owns (a dialog or a message box).
    static HWND OwnedModal(HWND owner)
    {
        Search search = {owner, nullptr};
        EnumThreadWindows(GetCurrentThreadId(), FindOwned, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    // A click on a dialog's button as its owner hears it.
    static void Press(HWND dialog, int id)
    {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }

    // Every text the window and its children show, one per line.
    static std::string Texts(HWND window)
    {
        std::string texts = Text(window);
        EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&texts));
        return texts;
    }

    static std::string Text(HWND window)
    {
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        return text;
    }

private:
    static constexpr char kClass[] = "Krv5ModalScript";

    struct Search {
        HWND owner;
        HWND found;
    };

    static BOOL CALLBACK FindOwned(HWND window, LPARAM lParam)
    {
        auto* search = reinterpret_cast<Search*>(lParam);
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        if (GetWindow(window, GW_OWNER) == search->owner && IsWindowEnabled(window) &&
            std::string(name) == "#32770") {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    }

    static BOOL CALLBACK AddText(HWND child, LPARAM lParam)
    {
        *reinterpret_cast<std::string*>(lParam) += "\n" + Text(child);
        return TRUE;
    }
    static constexpr UINT kRunStep = WM_APP + 1;

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ModalScript*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == kRunStep && self != nullptr && !self->m_steps.empty()) {
            const std::function<void()> step = self->m_steps.front();
            self->m_steps.pop_front();
            step();
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    std::deque<std::function<void()>> m_steps;
};

} // namespace toolkittest
