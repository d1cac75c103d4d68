/*
 * Keeps one device-dependent bitmap and draws it through a memory context that each draw selects
 * it into. Outside the NT family, Release turns the handle into a malloc'd copy of its pixels
 * described by m_description, and Prepare makes a handle from that copy again before the next
 * Handle or draw; on NT the handle is kept. HasKeptPixels marks that copy, so Free and Description
 * know whether m_description or the live handle describes the bitmap.
 */
#include "mixer/toolkit/CoolBitmap.h"

#include "mixer/toolkit/CoolDC.h"

#include <cstdlib>
#include <cstring>

namespace {

// Family forced by SetTestFamily; 0 leaves the answer to the system.
int g_testFamily = 0;

bool SystemIsNt()
{
    // Asked once; the answer is kept for the life of the process.
    static const bool nt = [] {
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    }();
    return nt;
}

// The bitmap selected into a memory context compatible with the target, for the
// length of one draw.
class Selected {
public:
    Selected(HDC target, CBitmap& bitmap)
    {
        const CDC compatible(target);
        if (m_dc.CreateCompatibleDC(&compatible)) {
            m_old = m_dc.SelectObject(&bitmap);
        }
    }
    ~Selected()
    {
        // A null m_old means the selection failed, so there is nothing to put back and Ok reports
        // false.
        if (m_old != nullptr) {
            m_dc.SelectObject(m_old);
        }
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
    HDC Dc() const { return m_dc; }
    bool Ok() const { return m_old != nullptr; }

private:
    CDC m_dc;
    CBitmap* m_old = nullptr;
};

int OrWhenZero(int value, int fallback) { return value != 0 ? value : fallback; }

} // namespace

void CCoolBitmap::SetTestFamily(int family) { g_testFamily = family; }

// 1 forces NT; any other non-zero value forces the other family.
bool CCoolBitmap::IsNtFamily() { return g_testFamily != 0 ? g_testFamily == 1 : SystemIsNt(); }

CCoolBitmap::CCoolBitmap(bool keep) : m_keep(keep) {}

CCoolBitmap::~CCoolBitmap() { Free(); }

BOOL CCoolBitmap::Attach(HBITMAP bitmap)
{
    if (bitmap == nullptr || GetObjectType(bitmap) != OBJ_BITMAP) {
        return FALSE;
    }
    // Freed only once the handle is known to be a bitmap.
    Free();
    return m_bitmap.Attach(bitmap);
}

BOOL CCoolBitmap::CreateCompatible(HDC dc, int width, int height)
{
    // Made aside first, so that a failure keeps what was held.
    CBitmap made;
    const CDC compatible(dc);
    if (!made.CreateCompatibleBitmap(&compatible, width, height)) {
        return FALSE;
    }
    return Attach(static_cast<HBITMAP>(made.Detach()));
}

HBITMAP CCoolBitmap::Handle()
{
    Prepare();
    return m_bitmap;
}

BITMAP CCoolBitmap::Description() const
{
    // Kept pixels carry the description of the bitmap they came from, even while a handle has been
    // made again from them; with neither, the cleared record is returned.
    if (HasKeptPixels() || !HasHandle()) {
        return m_description;
    }
    BITMAP description = {};
    m_bitmap.GetBitmap(&description);
    return description;
}

int CCoolBitmap::Width() const { return Description().bmWidth; }
int CCoolBitmap::Height() const { return Description().bmHeight; }
int CCoolBitmap::BitsPerPixel() const { return Description().bmBitsPixel; }

void CCoolBitmap::Prepare()
{
    // The kept pixels are not freed here, so afterwards the bitmap has both a handle and kept
    // pixels.
    if (!IsNtFamily() && !HasHandle() && HasKeptPixels()) {
        m_bitmap.CreateBitmapIndirect(&m_description);
    }
}

void CCoolBitmap::Release(bool refresh)
{
    if (!GivesUpHandle() || !HasHandle()) {
        return;
    }
    // On the first release the pixels are copied out, e.g. 20000 bytes for rows of 400 bytes and
    // 50 rows, and become the kept copy.
    if (!HasKeptPixels()) {
        BITMAP description = {};
        m_bitmap.GetBitmap(&description);
        const size_t size =
            static_cast<size_t>(description.bmWidthBytes) * static_cast<size_t>(description.bmHeight);
        void* const pixels = std::malloc(size);
        if (pixels == nullptr) {
            return; // keep the handle rather than lose the drawing
        }
        m_bitmap.GetBitmapBits(static_cast<DWORD>(size), pixels);
        m_description = description;
        m_description.bmBits = pixels;
    } else if (refresh) {
        m_bitmap.GetBitmapBits(
            static_cast<DWORD>(m_description.bmWidthBytes * m_description.bmHeight),
            m_description.bmBits);
    }
    m_bitmap.DeleteObject();
}

BOOL CCoolBitmap::Draw(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop)
{
    Prepare();
    if (!HasHandle()) {
        return FALSE;
    }
    BOOL done = FALSE;
    {
        // The inner scope ends the selection before Release may delete the handle.
        const Selected source(dc, m_bitmap);
        const int bitmapWidth = Width();
        const int bitmapHeight = Height();
        if ((width | height | sourceX | sourceY | sourceWidth | sourceHeight) == 0) {
            // All sizes and source offsets zero copies the whole bitmap to x, y.
            done = source.Ok() &&
                   BitBlt(dc, x, y, bitmapWidth, bitmapHeight, source.Dc(), 0, 0, rop);
        } else if (source.Ok()) {
            // "The rest of the bitmap" is measured from the source offset: measured
            // from the destination it would stretch any copy not drawn at the origin.
            width = OrWhenZero(width, bitmapWidth - sourceX);
            height = OrWhenZero(height, bitmapHeight - sourceY);
            sourceWidth = OrWhenZero(sourceWidth, bitmapWidth - sourceX);
            sourceHeight = OrWhenZero(sourceHeight, bitmapHeight - sourceY);
            // For a 100 × 50 bitmap with sourceX 30 and the rest zero, width and sourceWidth both
            // become 70 and the heights 50, so BitBlt copies; a width of 140 instead stretches the
            // 70 source columns.
            done = width == sourceWidth && height == sourceHeight
                       ? BitBlt(dc, x, y, width, height, source.Dc(), sourceX, sourceY, rop)
                       : StretchBlt(dc, x, y, width, height, source.Dc(), sourceX, sourceY,
                                    sourceWidth, sourceHeight, rop);
        }
    }
    // Drawing only reads the bitmap, so the kept pixels stay current without a refresh.
    Release(false);
    return done;
}

BOOL CCoolBitmap::Draw(HDC dc, const RECT& destination, const RECT& source, DWORD rop)
{
    return Draw(dc, destination.left, destination.top, destination.right - destination.left,
                destination.bottom - destination.top, source.left, source.top,
                source.right - source.left, source.bottom - source.top, rop);
}

BOOL CCoolBitmap::DrawKeyed(HDC dc, int x, int y, COLORREF key)
{
    Prepare();
    if (!HasHandle()) {
        return FALSE;
    }
    BOOL done = FALSE;
    {
        const Selected source(dc, m_bitmap);
        CCoolDC target;
        target.Attach(dc); // borrowed: left to the caller
        const int width = Width();
        const int height = Height();
        // Copies the whole bitmap, leaving out the pixels of the key colour.
        done = source.Ok() &&
               target.TransparentBlt(x, y, width, height, source.Dc(), 0, 0, width, height, key);
    }
    Release(false);
    return done;
}

BOOL CCoolBitmap::DrawBlended(HDC dc, BYTE constantAlpha, int x, int y, int width, int height,
                              int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                              BYTE alphaFormat)
{
    Prepare();
    if (!HasHandle()) {
        return FALSE;
    }
    BOOL done = FALSE;
    {
        const Selected source(dc, m_bitmap);
        CCoolDC target;
        target.Attach(dc); // borrowed: left to the caller
        const int bitmapWidth = Width();
        const int bitmapHeight = Height();
        // Zero sizes fall back to the whole bitmap, not to the rest after the source offset as in
        // Draw.
        done = source.Ok() &&
               target.AlphaBlend(x, y, OrWhenZero(width, bitmapWidth),
                                 OrWhenZero(height, bitmapHeight), source.Dc(), sourceX, sourceY,
                                 OrWhenZero(sourceWidth, bitmapWidth),
                                 OrWhenZero(sourceHeight, bitmapHeight), alphaFormat,
                                 constantAlpha);
    }
    Release(false);
    return done;
}

void CCoolBitmap::Free()
{
    m_bitmap.DeleteObject();
    if (HasKeptPixels()) {
        std::free(m_description.bmBits);
    }
    // Clearing the record makes HasKeptPixels false and, with the handle deleted, IsEmpty true.
    m_description = {};
}
