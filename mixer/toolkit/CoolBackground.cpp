/*
 * Paints a container's background from a cached bitmap, building the cache the first time it is
 * needed and telling when a display change has left it at another colour depth.
 */
#include "mixer/toolkit/CoolBackground.h"

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolDC.h"

namespace {

BOOL BuildBackground(CCoolBitmap& cache, HDC dc, const RECT& client,
                     const CCoolColorScheme& scheme)
{
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A zero-sized client has nothing to cache, so the cache stays empty and the next paint tries
    // again.
    if (width <= 0 || height <= 0 || !cache.CreateCompatible(dc, width, height)) {
        return FALSE;
    }
    const CDC target(dc);
    CCoolDC memory;
    if (!memory.CreateCompatibleDC(&target)) {
        cache.Free(); // an undrawn cache would be copied as it is at every paint
        return FALSE;
    }
    const HGDIOBJ old = memory.SelectObject(cache.Handle());
    const RECT area = {0, 0, width, height};
    if (scheme.Has(CCoolColorScheme::kFlat)) {
        memory.FillSolidRect(&area, scheme.Color(CCoolColorScheme::kFace));
    } else {
        POINT light = scheme.LightPoint(); // clamped copy; the scheme keeps its own
        memory.FillGradient(area, scheme.Color(CCoolColorScheme::kShadow),
                            scheme.Color(CCoolColorScheme::kHighlight), &light,
                            CCoolDC::kRadialGradient);
    }
    // The bitmap is taken out of the memory context before Release may delete its handle.
    memory.SelectObject(old);
    cache.Release(false);
    return TRUE;
}

} // namespace

BOOL CoolPaintBackground(CCoolBitmap& cache, HDC dc, const RECT& client,
                         const CCoolColorScheme& scheme)
{
    if (cache.IsEmpty() && !BuildBackground(cache, dc, client, scheme)) {
        return FALSE;
    }
    return cache.Draw(dc, client.left, client.top);
}

bool CoolBackgroundNeedsRebuild(const CCoolBitmap& cache, int bitsPerPixel)
{
    // An empty cache needs no rebuild, as the next paint builds it at the current depth.
    return !cache.IsEmpty() && cache.BitsPerPixel() != bitsPerPixel;
}
