// The toolkit gallery: one borderless window that shows the toolkit's drawing
// (FillGradient in both modes, a blend, a colour-keyed copy), a container whose
// scheme is passed on to its child panels, and every skinned control in its states. Its layout is fixed so that a test can
// read known pixels back from a screenshot.
#pragma once

#include <windows.h>

namespace gallery {

// The foundation's drawings fill the top left 640 × 460; the sections of the
// controls fill the rest.
constexpr int kWidth = 1270;
constexpr int kHeight = 1000;
constexpr COLORREF kBackdrop = RGB(40, 44, 52);
constexpr int kSchemeCount = 3;

// Registers the window classes; false if the system refused them.
bool RegisterClasses(HINSTANCE instance);

// The gallery window with its container and panels, the given scheme applied.
HWND Create(HINSTANCE instance, int scheme);

// Passes scheme (0 to kSchemeCount - 1) on from the containers to their panels and controls.
void ApplyScheme(HWND gallery, int scheme);

// Sends scheme's colours, light point and render mode to one skinned container.
void ApplySchemeTo(HWND container, int scheme);

// Puts the states that need the pointer or the focus on the controls that show them.
void PrepareScreenshot();

} // namespace gallery
