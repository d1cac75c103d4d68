/*
 * Implements CCoolDC's drawing additions over one process-wide state. The platform is classified
 * once, and whenever no functions are bound the constructor loads msimg32 and binds GradientFill,
 * AlphaBlend and TransparentBlt, each falling back to the toolkit's own version; the last object
 * to go frees the library and clears the pointers. The three member wrappers call through the
 * bound pointers with the object's context. FillGradient picks a two-band vertical fill when the
 * own gradient is bound, and otherwise a triangle mesh around a light point in corner or radial
 * form. Window painting pairs BeginWindowPaint with EndWindowPaint, and the destructor ends a
 * paint still open.
 */
#include "mixer/toolkit/CoolDC.h"

#include "mixer/toolkit/CoolDCFallbacks.h"

#include <algorithm>
#include <cmath>

namespace {

// Held once per program: the library is loaded while any CCoolDC is alive.
struct SharedState {
    // 0 means not yet classified; the constructor fills it once, and freeing the library never
    // resets it.
    int platformClass = 0;
    HMODULE library = nullptr;
    toolkit::GradientFillFn gradientFill = nullptr;
    toolkit::AlphaBlendFn alphaBlend = nullptr;
    toolkit::TransparentBltFn transparentBlt = nullptr;
    // Count of live CCoolDC objects; when the destructor brings it to 0 the library is freed, so
    // the next constructor loads again and picks up any test overrides then in place.
    int objects = 0;
    CCoolDC::TestOverrides overrides;
};

SharedState& Shared()
{
    // Built on first use, so the state exists before the first constructor reads it.
    static SharedState state;
    return state;
}

int SystemPlatformClass()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // A version that cannot be read counts as other, which also keeps TransparentBlt on the
    // toolkit's own version.
    if (!GetVersionExA(&version)) {
        return CCoolDC::kPlatformOther;
    }
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        return CCoolDC::kPlatformNT;
    }
    if (version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) {
        return CCoolDC::kPlatformOther;
    }
    // Major 4 minor 0 gives kPlatformWin95, minors 1 to 10 give kPlatformWin95Osr, and anything
    // else in this family, e.g. 4.90 or 5.0, gives kPlatformWin9xOther.
    if (version.dwMajorVersion == 4 && version.dwMinorVersion == 0) {
        return CCoolDC::kPlatformWin95;
    }
    if (version.dwMajorVersion == 4 && version.dwMinorVersion <= 10) {
        return CCoolDC::kPlatformWin95Osr;
    }
    return CCoolDC::kPlatformWin9xOther;
}

template <typename Fn>
Fn Export(HMODULE library, const char* name, Fn fallback)
{
    // With no library, or with the name not exported, the toolkit function is returned, so a bound
    // pointer is never null after a load.
    if (library == nullptr) {
        return fallback;
    }
    void* const function = reinterpret_cast<void*>(GetProcAddress(library, name));
    return function != nullptr ? reinterpret_cast<Fn>(function) : fallback;
}

// Moves an 8-bit channel into the high byte of the 16-bit TRIVERTEX range: 255 becomes 0xFF00, 128
// becomes 0x8000.
COLOR16 Channel16(int channel) { return static_cast<COLOR16>(channel << 8); }

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    TRIVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.Red = Channel16(GetRValue(colour));
    vertex.Green = Channel16(GetGValue(colour));
    vertex.Blue = Channel16(GetBValue(colour));
    return vertex;
}

// outerShare 1 gives the outer value and 0 the light one; outer 40, light 200 and share 0.25 give
// lround(10 + 150) = 160.
int Mix(int outer, int light, double outerShare)
{
    return static_cast<int>(std::lround(outer * outerShare + light * (1.0 - outerShare)));
}

// Keeps the light off the very border, where a triangle would have no area.
POINT ClampLightPoint(const RECT& rect, POINT point)
{
    // Each axis is clamped on its own: in (0,0)-(100,50) the point (0,49) becomes (2,48).
    if (point.x <= rect.left + 2) {
        point.x = rect.left + 2;
    } else if (point.x >= rect.right - 2) {
        point.x = rect.right - 2;
    }
    if (point.y <= rect.top + 2) {
        point.y = rect.top + 2;
    } else if (point.y >= rect.bottom - 2) {
        point.y = rect.bottom - 2;
    }
    return point;
}

} // namespace

CCoolDC::CCoolDC()
{
    SharedState& shared = Shared();
    // Only the first object reads the system; later ones reuse the stored class.
    if (shared.platformClass == 0) {
        shared.platformClass = SystemPlatformClass();
    }
    // A null gradient pointer marks the functions as unbound, either before the first object or
    // after the last one freed them.
    if (shared.gradientFill == nullptr) {
        LoadLibraryFunctions();
    }
    ++shared.objects;
}

CCoolDC::~CCoolDC()
{
    // Pairs any window paint this object still holds with its EndPaint before the live count
    // drops.
    EndWindowPaint();
    SharedState& shared = Shared();
    if (--shared.objects == 0) {
        FreeLibraryFunctions();
    }
}

void CCoolDC::LoadLibraryFunctions()
{
    SharedState& shared = Shared();
    // With the libraryMissing override set, no load is tried and every function falls back to the
    // toolkit's own version.
    shared.library =
        shared.overrides.libraryMissing ? nullptr : LoadLibraryA("msimg32.dll");
    // The library's GradientFill is used whenever it is exported; UsesOwnGradient compares against
    // the fallback's address to choose the band fill.
    shared.gradientFill = Export(shared.library, "GradientFill", &toolkit::OwnGradientFill);
    shared.alphaBlend = Export(shared.library, "AlphaBlend", &toolkit::OwnBlendCopy);
    // The library's colour-keyed copy is trusted only on the NT family.
    shared.transparentBlt = PlatformClass() == kPlatformNT
                                ? Export(shared.library, "TransparentBlt", &toolkit::OwnMaskedCopy)
                                : &toolkit::OwnMaskedCopy;
}

void CCoolDC::FreeLibraryFunctions()
{
    SharedState& shared = Shared();
    if (shared.library != nullptr) {
        FreeLibrary(shared.library);
    }
    // Clearing the pointers lets the next constructor see null and load again, rather than call
    // into a freed module.
    shared.library = nullptr;
    shared.gradientFill = nullptr;
    shared.alphaBlend = nullptr;
    shared.transparentBlt = nullptr;
}

// A non-zero override wins over the system's class, and LoadLibraryFunctions reads it here when it
// binds TransparentBlt.
int CCoolDC::PlatformClass()
{
    const SharedState& shared = Shared();
    return shared.overrides.platformClass != 0 ? shared.overrides.platformClass
                                               : shared.platformClass;
}

bool CCoolDC::LibraryLoaded() { return Shared().library != nullptr; }

bool CCoolDC::UsesOwnGradient() { return Shared().gradientFill == &toolkit::OwnGradientFill; }

bool CCoolDC::UsesOwnColourKey() { return Shared().transparentBlt == &toolkit::OwnMaskedCopy; }

int CCoolDC::LiveObjects() { return Shared().objects; }

void CCoolDC::SetTestOverrides(const TestOverrides& overrides) { Shared().overrides = overrides; }

BOOL CCoolDC::BeginWindowPaint(HWND window)
{
    // Refuses a second paint while this object already has a context.
    if (window == nullptr || m_hDC != nullptr) {
        return FALSE;
    }
    // The window is stored first because EndWindowPaint needs it for EndPaint.
    m_window = window;
    return TakeWindowContext(BeginPaint(window, &m_paint));
}

void CCoolDC::EndWindowPaint()
{
    if (HoldsWindowContext()) {
        EndPaint(m_window, &m_paint);
        GiveWindowContext();
    }
}

BOOL CCoolDC::GradientFill(TRIVERTEX* vertices, ULONG vertexCount, void* mesh, ULONG meshCount,
                           ULONG mode) const
{
    // The constructor binds the pointer, and it stays bound while this object lives because the
    // library is freed only when the count reaches 0.
    return Shared().gradientFill(m_hDC, vertices, vertexCount, mesh, meshCount, mode);
}

BOOL CCoolDC::AlphaBlend(int x, int y, int width, int height, HDC source, int sourceX,
                         int sourceY, int sourceWidth, int sourceHeight, BYTE alphaFormat,
                         BYTE constantAlpha) const
{
    // The fields are operation, flags, constant alpha and alpha format; the own fallback ignores
    // them and copies.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, constantAlpha, alphaFormat};
    return Shared().alphaBlend(m_hDC, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                               sourceHeight, blend);
}

BOOL CCoolDC::TransparentBlt(int x, int y, int width, int height, HDC source, int sourceX,
                             int sourceY, int sourceWidth, int sourceHeight,
                             COLORREF key) const
{
    return Shared().transparentBlt(m_hDC, x, y, width, height, source, sourceX, sourceY,
                                   sourceWidth, sourceHeight, key);
}

BOOL CCoolDC::FillGradient(const RECT& rect, COLORREF outer, COLORREF light, POINT* lightPoint,
                           int mode) const
{
    // An empty rectangle draws nothing and returns FALSE before any light point is clamped or
    // written back.
    if (IsRectEmpty(&rect)) {
        return FALSE;
    }
    // The fallback cannot draw triangles, so on this path the light point is neither used nor
    // written back.
    if (UsesOwnGradient()) {
        return FillLightBand(rect, outer, light);
    }
    // The default light point lies a sixteenth of the way in from the top-left, plus one: for
    // (0,0)-(160,32) it is (11,3).
    POINT point = {rect.left + (rect.right - rect.left) / 16 + 1,
                   rect.top + (rect.bottom - rect.top) / 16 + 1};
    if (lightPoint != nullptr) {
        *lightPoint = ClampLightPoint(rect, *lightPoint);
        point = *lightPoint;
    }
    return mode == kCornerGradient ? FillCornerGradient(rect, outer, light, point)
                                   : FillRadialGradient(rect, outer, light, point);
}

// Without the library there are no triangles: light in a band across the middle.
BOOL CCoolDC::FillLightBand(const RECT& rect, COLORREF outer, COLORREF light) const
{
    // Two vertical gradients meet at the middle row, outer to light from the top edge down, then
    // light back to outer at the bottom; for top 0 and bottom 21 the middle is row 10.
    const LONG middle = rect.top + (rect.bottom - rect.top) / 2;
    TRIVERTEX vertices[4] = {Vertex(rect.left, rect.top, outer), Vertex(rect.right, middle, light),
                             Vertex(rect.left, middle, light),
                             Vertex(rect.right, rect.bottom, outer)};
    GRADIENT_RECT halves[2] = {{0, 1}, {2, 3}};
    return GradientFill(vertices, 4, halves, 2, GRADIENT_FILL_RECT_V);
}

BOOL CCoolDC::FillCornerGradient(const RECT& rect, COLORREF outer, COLORREF light,
                                 POINT point) const
{
    TRIVERTEX vertices[5] = {
        Vertex(rect.left, rect.top, outer), Vertex(rect.right, rect.top, outer),
        Vertex(rect.right, rect.bottom, outer), Vertex(rect.left, rect.bottom, outer),
        Vertex(point.x, point.y, light)};
    // Four triangles fan from the light point (vertex 4) to each side, so every corner keeps the
    // outer colour.
    GRADIENT_TRIANGLE sides[4] = {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}};
    return GradientFill(vertices, 5, sides, 4, GRADIENT_FILL_TRIANGLE);
}

BOOL CCoolDC::FillRadialGradient(const RECT& rect, COLORREF outer, COLORREF light,
                                 POINT point) const
{
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    const LONG middleX = rect.left + width / 2;
    const LONG middleY = rect.top + height / 2;
    // The corners and the side midpoints, clockwise from the top-left.
    const POINT border[8] = {{rect.left, rect.top},    {middleX, rect.top},
                             {rect.right, rect.top},   {rect.right, middleY},
                             {rect.right, rect.bottom}, {middleX, rect.bottom},
                             {rect.left, rect.bottom}, {rect.left, middleY}};
    // A border point this far from the light point or farther takes the full outer colour; nearer
    // points are mixed toward the light.
    const double halfDiagonal = std::hypot(double(width), double(height)) / 2.0;

    TRIVERTEX vertices[9];
    for (int i = 0; i < 8; ++i) {
        const double distance =
            std::hypot(double(border[i].x - point.x), double(border[i].y - point.y));
        // In a 100x60 rectangle halfDiagonal is about 58.3, so a border point 29.2 away gets share
        // 0.5, halfway between the colours.
        const double share = std::min(1.0, distance / halfDiagonal);
        const COLORREF colour = RGB(Mix(GetRValue(outer), GetRValue(light), share),
                                    Mix(GetGValue(outer), GetGValue(light), share),
                                    Mix(GetBValue(outer), GetBValue(light), share));
        vertices[i] = Vertex(border[i].x, border[i].y, colour);
    }
    vertices[8] = Vertex(point.x, point.y, light);

    GRADIENT_TRIANGLE fan[8];
    for (ULONG i = 0; i < 8; ++i) {
        // Triangle i joins the light point (vertex 8) to border points i and i+1; the modulo
        // closes the fan from the left midpoint back to the top-left corner.
        fan[i] = {8, i, (i + 1) % 8};
    }
    return GradientFill(vertices, 9, fan, 8, GRADIENT_FILL_TRIANGLE);
}
