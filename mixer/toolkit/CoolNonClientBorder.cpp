/*
 * Paints skinned edges in a window's non-client area. Each edge is one or two one-pixel rings,
 * each drawn by Frame, which shrinks the rectangle inward, chosen by the window's extended edge
 * styles.
 */
#include "mixer/toolkit/CoolNonClientBorder.h"

#include "mixer/toolkit/CoolColorScheme.h"

#include "platform/mfc/WindowDC.h"

namespace {

using Scheme = CCoolColorScheme;

// If a window has none of these styles, both functions return false and the standard frame stays.
constexpr DWORD kEdges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;

// One frame, then the rectangle shrinks inside it.
void Frame(CDC& dc, RECT& rect, const Scheme& scheme, int topLeft, int bottomRight)
{
    dc.Draw3dRect(&rect, scheme.Color(topLeft), scheme.Color(bottomRight));
    InflateRect(&rect, -1, -1);
}

} // namespace

bool CoolDrawNonClientBorder(CDC& dc, RECT rect, DWORD exStyle, const CCoolColorScheme& scheme)
{
    if ((exStyle & kEdges) == 0) {
        return false;
    }
    if (exStyle & WS_EX_CLIENTEDGE) {
        // The client edge takes two rings, sunken outside and raised inside; with WS_EX_WINDOWEDGE
        // as well, three rings are drawn.
        Frame(dc, rect, scheme, Scheme::kShadow, Scheme::kHighlight);
        Frame(dc, rect, scheme, Scheme::kHighlight, Scheme::kShadow);
    }
    if (exStyle & WS_EX_STATICEDGE) {
        Frame(dc, rect, scheme, Scheme::kHighlight, Scheme::kShadow);
    }
    if (exStyle & WS_EX_DLGMODALFRAME) {
        Frame(dc, rect, scheme, Scheme::kHighlight, Scheme::kShadow);
        // The modal frame adds a raised ring and then a ring in the face colour.
        Frame(dc, rect, scheme, Scheme::kFace, Scheme::kFace);
    }
    if (exStyle & WS_EX_WINDOWEDGE) {
        Frame(dc, rect, scheme, Scheme::kShadow, Scheme::kHighlight);
    }
    return true;
}

bool CoolPaintNonClientBorder(CWnd& window, const CCoolColorScheme& scheme)
{
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE));
    if ((exStyle & kEdges) == 0) {
        return false;
    }
    RECT rect = {};
    GetWindowRect(window, &rect);
    // A window context has its origin at the window's top-left corner, so the rectangle is moved
    // to start at 0,0.
    OffsetRect(&rect, -rect.left, -rect.top);
    CWindowDC dc(&window);
    return CoolDrawNonClientBorder(dc, rect, exStyle, scheme);
}
