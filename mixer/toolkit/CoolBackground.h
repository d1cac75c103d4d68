// A container's background: drawn once into a cached bitmap of its client size,
// then only copied at each paint until the scheme changes and the cache is freed.
#pragma once

#include <windows.h>

class CCoolBitmap;
class CCoolColorScheme;

// Builds the cache when it is empty (flat: colour 0; otherwise the radial light
// gradient from colour 1 at the light point to colour 2), then copies it to dc.
BOOL CoolPaintBackground(CCoolBitmap& cache, HDC dc, const RECT& client,
                         const CCoolColorScheme& scheme);

// After a display-mode change: whether the cache was made for another colour depth.
bool CoolBackgroundNeedsRebuild(const CCoolBitmap& cache, int bitsPerPixel);
