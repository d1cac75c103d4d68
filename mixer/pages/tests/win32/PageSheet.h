// One mixer page in a skinned modeless sheet, and what a test reads of its columns.
#pragma once

#include "mixer/controls/MixerButton.h"
#include "mixer/controls/MixerSliderEx.h"
#include "mixer/toolkit/CoolPropertySheet.h"
#include "mixer/toolkit/CoolStatic.h"

#include <windows.h>

#include <string>

namespace pagetest {

// Dispatches every message already queued for this thread and returns as soon as the queue is
// empty, without waiting for new ones. The sheet calls it after creating and after destroying its
// window, so the page's queued work has run before a test looks.
inline void PumpPending()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
}

// Shows the page (its dialog initialisation runs as it is created) until destroyed.
class PageSheet {
public:
    explicit PageSheet(CPropertyPage& page, int x = 40, int y = 40)
    {
        m_sheet.AddPage(&page);
        // A failed Create leaves the sheet without a window. Window() then returns null, and the
        // destructor skips DestroyWindow.
        if (m_sheet.Create()) {
            ::SetWindowPos(m_sheet.GetSafeHwnd(), HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        }
        PumpPending();
    }
    ~PageSheet()
    {
        if (m_sheet.GetSafeHwnd() != nullptr) {
            m_sheet.DestroyWindow();
        }
        PumpPending();
    }
    PageSheet(const PageSheet&) = delete;
    PageSheet& operator=(const PageSheet&) = delete;

    HWND Window() const { return m_sheet.GetSafeHwnd(); }

private:
    CCoolPropertySheet m_sheet{TEXT("Mixer page")};
};

// FromHandlePermanent finds only controls that MFC has attached to an object of their own. A plain
// dialog item, or an id the page lacks, therefore gives null, and the downcasts below then give
// null as well.
inline CWnd* ItemOf(const CWnd& page, int id) { return CWnd::FromHandlePermanent(::GetDlgItem(page.m_hWnd, id)); }
inline CMixerSliderEx* StripAt(const CWnd& page, int id) { return DYNAMIC_DOWNCAST(CMixerSliderEx, ItemOf(page, id)); }
inline CMixerButton* ButtonAt(const CWnd& page, int id) { return DYNAMIC_DOWNCAST(CMixerButton, ItemOf(page, id)); }
inline CCoolStatic* LabelAt(const CWnd& page, int id) { return DYNAMIC_DOWNCAST(CCoolStatic, ItemOf(page, id)); }

inline std::string TextOf(const CWnd& page, int id)
{
    // Longer texts come back cut to 127 characters, because the last byte is kept for the
    // terminator.
    char text[128] = {};
    ::GetWindowTextA(::GetDlgItem(page.m_hWnd, id), text, sizeof text);
    return text;
}

inline bool EnabledItem(const CWnd& page, int id) { return ::IsWindowEnabled(::GetDlgItem(page.m_hWnd, id)) != FALSE; }

} // namespace pagetest
