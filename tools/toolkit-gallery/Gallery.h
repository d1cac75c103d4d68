// The toolkit gallery: one borderless window that shows the toolkit's drawing
// (FillGradient in both modes, a blend, a colour-keyed copy) and a container whose
// scheme is passed on to its child panels. Its layout is fixed so that a test can
// read known pixels back from a screenshot.
#pragma once

#include <windows.h>

namespace gallery {

constexpr int kWidth = 640;
constexpr int kHeight = 460;
constexpr COLORREF kBackdrop = RGB(40, 44, 52);
constexpr int kSchemeCount = 3;

// Registers the window classes; false if the system refused them.
bool RegisterClasses(HINSTANCE instance);

// The gallery window with its container and panels, the given scheme applied.
HWND Create(HINSTANCE instance, int scheme);

// Passes scheme (0 to kSchemeCount - 1) on from the container to its panels.
void ApplyScheme(HWND gallery, int scheme);

} // namespace gallery
