/*
 * Provides the fallback versions of the three msimg32 functions that CCoolDC binds when the
 * library or an export is unavailable. The gradient fill handles only rectangle meshes and paints
 * each one as one-pixel rows or columns, whose colour steps linearly between the high bytes of the
 * two vertices. The blend is a plain BitBlt. The colour-keyed copy builds a monochrome mask from
 * the bitmap selected in the source. It combines that mask with the source and with the
 * destination in two scratch surfaces, then makes one final copy to the destination.
 */
#include "mixer/toolkit/CoolDCFallbacks.h"

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Dc.h"

#include <algorithm>
#include <utility>

namespace toolkit {
namespace {

// Keeps only the high byte of each 16-bit channel, undoing the shift that builds TRIVERTEX
// colours.
int HighByte(COLOR16 channel) { return channel >> 8; }

// MulDiv rounds the step: from 0 to 255 over 4 rows, index 1 gives 64 (63.75 rounded).
int Step(int from, int to, int index, int count) { return from + MulDiv(to - from, index, count); }

COLORREF ColourAt(const TRIVERTEX& first, const TRIVERTEX& second, int index, int count)
{
    return RGB(Step(HighByte(first.Red), HighByte(second.Red), index, count),
               Step(HighByte(first.Green), HighByte(second.Green), index, count),
               Step(HighByte(first.Blue), HighByte(second.Blue), index, count));
}

// A solid rectangle without creating a brush for every row.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    const COLORREF old = SetBkColor(dc, colour);
    // ETO_OPAQUE with no text fills the rectangle in the background colour; the old colour is then
    // restored.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void FillRectGradient(HDC dc, const TRIVERTEX& first, const TRIVERTEX& second, bool vertical)
{
    RECT rect = {first.x, first.y, second.x, second.y};
    // The corners are sorted so the counts below are never negative, while the colours still step
    // from the first vertex toward the second.
    if (rect.left > rect.right) {
        std::swap(rect.left, rect.right);
    }
    if (rect.top > rect.bottom) {
        std::swap(rect.top, rect.bottom);
    }
    if (vertical) {
        // A zero-height or zero-width rectangle draws nothing.
        const int rows = rect.bottom - rect.top;
        for (int y = 0; y < rows; ++y) {
            const RECT row = {rect.left, rect.top + y, rect.right, rect.top + y + 1};
            FillSolid(dc, row, ColourAt(first, second, y, rows));
        }
    } else {
        const int columns = rect.right - rect.left;
        for (int x = 0; x < columns; ++x) {
            const RECT column = {rect.left + x, rect.top, rect.left + x + 1, rect.bottom};
            FillSolid(dc, column, ColourAt(first, second, x, columns));
        }
    }
}

// A memory context with a bitmap of its own, released in reverse order.
class ScratchSurface {
public:
    // Monochrome, or in the colour format of the context given.
    ScratchSurface(HDC compatible, int width, int height, bool monochrome)
    {
        const CDC target(compatible);
        const BOOL made = monochrome ? m_bitmap.CreateBitmap(width, height, 1, 1, nullptr)
                                     : m_bitmap.CreateCompatibleBitmap(&target, width, height);
        if (made && m_dc.CreateCompatibleDC(&target)) {
            m_old = m_dc.SelectObject(&m_bitmap);
            // Mask bits turn into these colours when copied into a colour bitmap.
            m_dc.SetTextColor(RGB(0, 0, 0));
            m_dc.SetBkColor(RGB(255, 255, 255));
        }
    }
    ~ScratchSurface()
    {
        // m_old is set only when both the bitmap and the context were made, so only then is the
        // original put back; on any failure Valid is also false.
        if (m_old != nullptr) {
            m_dc.SelectObject(m_old);
        }
    }
    ScratchSurface(const ScratchSurface&) = delete;
    ScratchSurface& operator=(const ScratchSurface&) = delete;

    bool Valid() const { return m_old != nullptr; }
    HDC Dc() const { return m_dc; }

private:
    CBitmap m_bitmap; // declared first: deleted after the context it was selected into
    CDC m_dc;
    CBitmap* m_old = nullptr;
};

// A memory context without a bitmap of its own holds the system's 1x1 default,
// which is no bitmap to copy from.
bool SelectedBitmap(HDC source, BITMAP* info)
{
    const HGDIOBJ bitmap = GetCurrentObject(source, OBJ_BITMAP);
    if (bitmap == nullptr) {
        return false;
    }
    CDC probe;
    if (!probe.CreateCompatibleDC(nullptr)) {
        return false;
    }
    // A fresh memory context holds the default bitmap, which gives the handle to compare against.
    const HGDIOBJ stockDefault = GetCurrentObject(probe, OBJ_BITMAP);
    // GetObjectA must fill the whole BITMAP, because OwnMaskedCopy reads its width and height.
    return bitmap != stockDefault && GetObjectA(bitmap, sizeof *info, info) == sizeof *info;
}

} // namespace

BOOL WINAPI OwnGradientFill(HDC dc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh,
                            ULONG meshCount, ULONG mode)
{
    if (mode != GRADIENT_FILL_RECT_V && mode != GRADIENT_FILL_RECT_H) {
        return TRUE; // triangles need the library: nothing drawn
    }
    // Null vertices, fewer than two vertices or a null mesh with a non-zero count fail before
    // anything is drawn.
    if (vertices == nullptr || vertexCount < 2 || (mesh == nullptr && meshCount > 0)) {
        return FALSE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
    // All indices are checked first, so an out-of-range rectangle fails the call with nothing
    // painted.
    for (ULONG i = 0; i < meshCount; ++i) {
        if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) {
            return FALSE;
        }
    }
    for (ULONG i = 0; i < meshCount; ++i) {
        FillRectGradient(dc, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                         mode == GRADIENT_FILL_RECT_V);
    }
    return TRUE;
}

BOOL WINAPI OwnBlendCopy(HDC dest, int x, int y, int width, int height, HDC source,
                         int sourceX, int sourceY, int, int, BLENDFUNCTION)
{
    return BitBlt(dest, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
}

BOOL WINAPI OwnMaskedCopy(HDC dest, int x, int y, int width, int height, HDC source,
                          int sourceX, int sourceY, int, int, UINT key)
{
    BITMAP bitmap;
    if (!SelectedBitmap(source, &bitmap)) {
        return FALSE;
    }
    // Pixels beyond the source bitmap have no colour to copy; they are left alone.
    width = std::min<int>(width, bitmap.bmWidth - sourceX);
    height = std::min<int>(height, bitmap.bmHeight - sourceY);
    // A negative source origin or a region wholly beyond the bitmap draws nothing but returns
    // TRUE; a 16-wide bitmap with sourceX 12 and width 10 copies 4 columns.
    if (width <= 0 || height <= 0 || sourceX < 0 || sourceY < 0) {
        return TRUE;
    }
    const int fullWidth = bitmap.bmWidth;
    const int fullHeight = bitmap.bmHeight;
    // All three surfaces span the whole source bitmap, because the mask is built from all of it.
    const ScratchSurface mask(dest, fullWidth, fullHeight, true);
    const ScratchSurface kept(dest, fullWidth, fullHeight, false);
    const ScratchSurface behind(dest, fullWidth, fullHeight, false);
    if (!mask.Valid() || !kept.Valid() || !behind.Valid()) {
        return FALSE;
    }

    // Copying colour into monochrome makes pixels of the background colour 1.
    const COLORREF oldBackground = SetBkColor(source, key);
    // The mask is 1 wherever the source equals the key and 0 elsewhere.
    BitBlt(mask.Dc(), 0, 0, fullWidth, fullHeight, source, 0, 0, SRCCOPY);
    SetBkColor(source, oldBackground);

    // The inverted mask turns key pixels black and others white in kept, and ANDing the source
    // leaves the source's colour only where it is not the key.
    BitBlt(kept.Dc(), 0, 0, width, height, mask.Dc(), sourceX, sourceY, NOTSRCCOPY);
    BitBlt(kept.Dc(), 0, 0, width, height, source, sourceX, sourceY, SRCAND);
    // In behind, key pixels become white and others black, and ANDing the destination keeps the
    // destination only where the key was.
    BitBlt(behind.Dc(), 0, 0, width, height, mask.Dc(), sourceX, sourceY, SRCCOPY);
    BitBlt(behind.Dc(), 0, 0, width, height, dest, x, y, SRCAND);
    // ORing the two gives the source where it is not the key and the destination where it is,
    // which is then written to the destination in one copy.
    BitBlt(kept.Dc(), 0, 0, width, height, behind.Dc(), 0, 0, SRCPAINT);
    return BitBlt(dest, x, y, width, height, kept.Dc(), 0, 0, SRCCOPY);
}

} // namespace toolkit
