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
    if (width <= 0 || height <= 0 || !cache.CreateCompatible(dc, width, height)) {
        return FALSE;
    }
    CCoolDC memory;
    memory.Attach(CreateCompatibleDC(dc));
    const HGDIOBJ old = SelectObject(memory, cache.Handle());
    const RECT area = {0, 0, width, height};
    if (scheme.Has(CCoolColorScheme::kFlat)) {
        const HBRUSH brush = CreateSolidBrush(scheme.Color(CCoolColorScheme::kFace));
        FillRect(memory, &area, brush);
        DeleteObject(brush);
    } else {
        POINT light = scheme.LightPoint(); // clamped copy; the scheme keeps its own
        memory.FillGradient(area, scheme.Color(CCoolColorScheme::kShadow),
                            scheme.Color(CCoolColorScheme::kHighlight), &light,
                            CCoolDC::kRadialGradient);
    }
    SelectObject(memory, old);
    DeleteDC(memory.Detach());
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
    return !cache.IsEmpty() && cache.BitsPerPixel() != bitsPerPixel;
}
