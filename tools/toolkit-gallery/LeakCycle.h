// The gallery's leak check: scheme changes and hovers over every control, many
// times, with the live GDI objects of the framework's wrappers counted after the
// first paint and after the last cycle. Wine's GetGuiResources always answers 0,
// so the wrappers' own count is the measure.
#pragma once

#include <windows.h>

#include <functional>

namespace gallery {

struct LeakCount {
    int afterFirstPaint = 0;
    int afterCycles = 0;
};

// Starts from and ends in the scheme the gallery shows; progress(done) is called
// every 100 cycles.
LeakCount CycleSchemesAndHovers(HWND gallery, int scheme, int cycles,
                                const std::function<void(int)>& progress);

} // namespace gallery
