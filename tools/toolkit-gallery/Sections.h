// The gallery's sections: each group of skinned controls shows itself, in every
// state that matters, inside a panel of its own. A panel is a skinned container:
// it passes the gallery's scheme on to the controls and answers for its background.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace gallery {

// What a section keeps alive: its control objects. The gallery destroys its windows
// first and its sections after.
class Section {
public:
    virtual ~Section() = default;
    // Just before a screenshot: put the states that need the pointer or the focus
    // (hover, focus) on the controls that show them.
    virtual void PrepareScreenshot() {}
};

struct SectionEntry {
    const char* title;
    RECT place; // in the gallery's client area
    std::unique_ptr<Section> (*create)(HWND panel);
};

// The sections, in the order they are created.
const std::vector<SectionEntry>& Sections();

// The sections' factories.
std::unique_ptr<Section> CreateButtonsSection(HWND panel);
std::unique_ptr<Section> CreateCombosAndLabelsSection(HWND panel);
std::unique_ptr<Section> CreateDialogSection(HWND panel);
std::unique_ptr<Section> CreateSlidersSection(HWND panel);

// For a screenshot several controls show focus and hover at once: each is told it
// has the focus (without taking it from the others) and that the pointer moved over
// it. Nothing is pumped between these and the capture, so no hover timer can end them.
inline void ShowFocused(HWND control) { SendMessageA(control, WM_SETFOCUS, 0, 0); }
inline void ShowHovered(HWND control, POINT where)
{
    POINT screen = where;
    ClientToScreen(control, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageA(control, WM_MOUSEMOVE, 0, MAKELPARAM(where.x, where.y));
}

// The room under a panel's title where a section puts its controls.
constexpr int kPanelTitleHeight = 28;

} // namespace gallery
