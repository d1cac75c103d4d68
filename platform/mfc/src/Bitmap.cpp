/*
 * Creates bitmap GDI objects for CBitmap. Each Create or Load first asks CanCreate, then hands the
 * new handle to TakeCreated, tagged as a bitmap. Resources come from the application's instance
 * or, when there is none, from the program's own module. Calls that need a device context use the
 * caller's, or for a null CDC a borrowed screen context that ScreenOr releases once the call
 * returns.
 */
#include "platform/mfc/Bitmap.h"

#include "platform/mfc/Dc.h"
#include "platform/mfc/WinApp.h"

namespace {

// Falls back to the executable's module when there is no application object or its m_hInstance is
// still null.
HINSTANCE ResourceInstance()
{
    const CWinApp* const app = AfxGetApp();
    return app != nullptr && app->m_hInstance != nullptr ? app->m_hInstance
                                                         : ::GetModuleHandleA(nullptr);
}

HDC HandleOf(const CDC* pDC) { return pDC != nullptr ? pDC->GetSafeHdc() : nullptr; }

// A null context means the screen; the system wants a real one for these calls.
class ScreenOr {
public:
    // m_screen is fetched only when the caller gave no context, so the destructor releases only a
    // context this object got itself.
    explicit ScreenOr(const CDC* pDC)
        : m_dc(HandleOf(pDC)), m_screen(m_dc == nullptr ? ::GetDC(nullptr) : nullptr)
    {
    }
    ~ScreenOr()
    {
        if (m_screen != nullptr) {
            ::ReleaseDC(nullptr, m_screen);
        }
    }
    ScreenOr(const ScreenOr&) = delete;
    ScreenOr& operator=(const ScreenOr&) = delete;
    HDC Get() const { return m_dc != nullptr ? m_dc : m_screen; }

private:
    HDC m_dc;
    HDC m_screen;
};

} // namespace

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName)
{
    // The operands short-circuit, so a null name never reaches LoadBitmapA.
    return CanCreate() && lpszResourceName != nullptr &&
           TakeCreated(::LoadBitmapA(ResourceInstance(), lpszResourceName), AfxGdiKind::Bitmap);
}

// MAKEINTRESOURCEA turns the numeric id, say 101, into the pointer form LoadBitmapA accepts, so
// both overloads share one path.
BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

// The bitmap takes the format of the given context; with the screen's context it matches the
// display. The ScreenOr lives until after the call returns.
BOOL CBitmap::CreateCompatibleBitmap(const CDC* pDC, int nWidth, int nHeight)
{
    if (!CanCreate()) {
        return FALSE;
    }
    const ScreenOr dc(pDC);
    return TakeCreated(::CreateCompatibleBitmap(dc.Get(), nWidth, nHeight), AfxGdiKind::Bitmap);
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount,
                           const void* lpBits)
{
    return CanCreate() &&
           TakeCreated(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits),
                       AfxGdiKind::Bitmap);
}

BOOL CBitmap::CreateBitmapIndirect(const BITMAP* lpBitmap)
{
    return CanCreate() && lpBitmap != nullptr &&
           TakeCreated(::CreateBitmapIndirect(lpBitmap), AfxGdiKind::Bitmap);
}

BOOL CBitmap::CreateDIBSection(const CDC* pDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits)
{
    if (!CanCreate() || pbmi == nullptr) {
        return FALSE;
    }
    const ScreenOr dc(pDC);
    // No file mapping is passed (null section, offset 0), so the system allocates the pixels and
    // writes their address through ppvBits.
    return TakeCreated(::CreateDIBSection(dc.Get(), pbmi, usage, ppvBits, nullptr, 0),
                       AfxGdiKind::Bitmap);
}
