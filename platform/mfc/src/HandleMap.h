// The calling thread's window objects by handle: permanent ones (owned by their
// creators) and temporary ones (owned here until the next idle time).
#pragma once

#include <windows.h>

#include <memory>
#include <unordered_map>

class CWnd;

struct HandleMap {
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;

    HandleMap() = default;
    ~HandleMap();
    HandleMap(const HandleMap&) = delete;
    HandleMap& operator=(const HandleMap&) = delete;

    static HandleMap& ForThisThread();
};

// The message a window procedure of this thread is handling now, for CWnd::Default.
struct CurrentMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
