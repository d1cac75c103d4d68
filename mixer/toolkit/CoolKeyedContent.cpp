/*
 * Creates and fills the off-screen bitmaps of keyed controls, each time selecting the bitmap into
 * a temporary memory context compatible with the paint context. SelectedBitmap ties that selection
 * to a scope: its destructor restores the old object and calls Release(false), so every function
 * here returns with the bitmap unselected.
 */
#include "mixer/toolkit/CoolKeyedContent.h"

#include "mixer/toolkit/CoolBitmap.h"
#include "mixer/toolkit/CoolColorScheme.h"
#include "mixer/toolkit/CoolDC.h"

namespace {

// A memory context holding the bitmap for as long as it lives.
class SelectedBitmap {
public:
    SelectedBitmap(CCoolBitmap& bitmap, HDC compatible) : m_bitmap(bitmap)
    {
        // If the memory context cannot be created, nothing is selected and Usable answers false.
        const CDC target(compatible);
        if (m_memory.CreateCompatibleDC(&target)) {
            m_old = m_memory.SelectObject(bitmap.Handle());
        }
    }
    ~SelectedBitmap()
    {
        // The old object is restored only when the context was created.
        if (m_memory.GetSafeHdc() != nullptr) {
            m_memory.SelectObject(m_old);
        }
        m_bitmap.Release(false);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;

    CCoolDC& Dc() { return m_memory; }
    bool Usable() const { return m_memory.GetSafeHdc() != nullptr; }

private:
    CCoolBitmap& m_bitmap;
    CCoolDC m_memory;
    HGDIOBJ m_old = nullptr;
};

} // namespace

BOOL CoolBuildContentFace(CCoolBitmap& face, HDC dc, int width, int height,
                          const CCoolColorScheme& scheme)
{
    // A zero or negative size returns FALSE without creating a bitmap, and so does a failed
    // CreateCompatible.
    if (width <= 0 || height <= 0 || !face.CreateCompatible(dc, width, height)) {
        return FALSE;
    }
    SelectedBitmap selected(face, dc);
    if (!selected.Usable()) {
        return FALSE;
    }
    const RECT area = {0, 0, width, height};
    if (scheme.Has(CCoolColorScheme::kFlat)) {
        selected.Dc().FillSolidRect(&area, scheme.Color(CCoolColorScheme::kFace));
    } else {
        // Integer division: a 101 by 41 area has its centre at (50, 20).
        POINT centre = {width / 2, height / 2};
        selected.Dc().FillGradient(area, scheme.Color(CCoolColorScheme::kDarkLuminance),
                                   scheme.Color(CCoolColorScheme::kLuminance), &centre,
                                   CCoolDC::kRadialGradient);
    }
    return TRUE;
}

bool CoolEnsureContentBitmap(CCoolBitmap& content, HDC dc, int width, int height)
{
    // At a matching size the old bitmap and its pixels are kept, and the answer is false.
    if (!content.IsEmpty() && content.Width() == width && content.Height() == height) {
        return false;
    }
    content.Free();
    // The old bitmap is freed even for a zero size, leaving it empty, so the clear and print
    // functions return at once.
    return width > 0 && height > 0 && content.CreateCompatible(dc, width, height);
}

void CoolClearContent(CCoolBitmap& content, HDC dc, COLORREF colour)
{
    if (content.IsEmpty()) {
        return;
    }
    SelectedBitmap selected(content, dc);
    if (selected.Usable()) {
        const RECT area = {0, 0, content.Width(), content.Height()};
        selected.Dc().FillSolidRect(&area, colour);
    }
}

void CoolPrintNativeContent(HWND control, CCoolBitmap& content, HDC dc, UINT printFlags)
{
    // An empty bitmap means nothing is printed and the control is not asked to paint.
    if (content.IsEmpty()) {
        return;
    }
    SelectedBitmap selected(content, dc);
    if (selected.Usable()) {
        ::SendMessageA(control, WM_PRINTCLIENT,
                       reinterpret_cast<WPARAM>(selected.Dc().GetSafeHdc()), printFlags);
    }
}
