/*
 * Answers the toolkit's scheme messages and hands a container's scheme to its children.
 * CoolAnswerSchemeMessage tries the change messages first, then the queries. A container that
 * stores a change passes its scheme on, unless t_receivingScheme marks it as still receiving a
 * whole scheme. CoolPassSchemeOn sets that marker on each child for its colour and light point
 * messages and restores it before the render mode, so the child's last message triggers a single
 * pass-on to its own children. Because the marker is restored to its outer value, nested passes
 * through several levels each see their own child.
 */
#include "mixer/toolkit/CoolMessages.h"

#include "mixer/toolkit/CoolColorScheme.h"

namespace {

// The child that CoolPassSchemeOn is sending a whole scheme to, until the last message.
thread_local HWND t_receivingScheme = nullptr;

void PassOnAndRepaint(HWND container, const CCoolColorScheme& scheme)
{
    CoolPassSchemeOn(container, scheme);
    InvalidateRect(container, nullptr, TRUE);
}

// The messages that change the scheme; a container passes each change on.
bool AnswerChange(CCoolColorScheme& scheme, CoolRole role, HWND window, UINT message,
                  WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COOL_SETCOLOR:
        scheme.SetColor(static_cast<int>(wParam), static_cast<COLORREF>(lParam));
        break;
    case WM_COOL_SETLIGHTPOINT:
        // A null point is answered true before the pass-on check, so the caller gets 1 and no
        // pass-on happens.
        if (lParam == 0) {
            return true; // nothing to store; still answered
        }
        scheme.SetLightPoint(*reinterpret_cast<const POINT*>(lParam));
        break;
    case WM_COOL_SETRENDERMODE:
        scheme.SetRenderMode(static_cast<DWORD>(lParam));
        break;
    case WM_COOL_SYSCOLORS:
        // Controls return false here, so the message falls through to the window's own handling.
        if (role != CoolRole::Container) {
            return false;
        }
        scheme.SetSystemColors();
        break;
    default:
        return false;
    }
    // Both roles store the change; only a container that is not waiting for more of a scheme
    // passes it on and repaints.
    if (role == CoolRole::Container && !CoolMoreOfSchemeComing(window)) {
        PassOnAndRepaint(window, scheme);
    }
    return true;
}

// The queries; a null out-pointer is answered without writing.
bool AnswerQuery(CCoolColorScheme& scheme, CoolRole role, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT* result)
{
    *result = 1;
    // Set before the switch; the bitmap and rect queries overwrite it with the scheme's answer, or
    // FALSE for a null pointer.
    switch (message) {
    case WM_COOL_GETCOLOR:
        if (lParam != 0) {
            scheme.GetColor(static_cast<int>(wParam), reinterpret_cast<COLORREF*>(lParam));
        }
        return true;
    case WM_COOL_GETRENDERMODE:
        if (lParam != 0) {
            scheme.GetRenderMode(reinterpret_cast<DWORD*>(lParam));
        }
        return true;
    case WM_COOL_GETBKBITMAP:
        *result = lParam != 0 ? scheme.GetBackgroundBitmap(reinterpret_cast<CCoolBitmap**>(lParam))
                              : FALSE;
        return true;
    case WM_COOL_GETBKRECT:
        *result = lParam != 0 ? scheme.GetBackgroundRect(reinterpret_cast<RECT*>(lParam)) : FALSE;
        return true;
    case WM_COOL_GETANCHOR:
        // Containers do not answer, so the message falls through to their own handling.
        if (role != CoolRole::Control) {
            return false;
        }
        if (lParam != 0) {
            *reinterpret_cast<CCoolAnchor*>(lParam) = scheme.Anchor();
        }
        return true;
    default:
        return false;
    }
}

} // namespace

bool CoolAnswerSchemeMessage(CCoolColorScheme& scheme, CoolRole role, HWND window, UINT message,
                             WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Every change that is answered reports 1.
    if (AnswerChange(scheme, role, window, message, wParam, lParam)) {
        *result = 1;
        return true;
    }
    // A local receives the answer because AnswerQuery writes 1 before it knows the message; result
    // is left alone when no query matches.
    LRESULT answer = 0;
    if (AnswerQuery(scheme, role, message, wParam, lParam, &answer)) {
        *result = answer;
        return true;
    }
    return false;
}

POINT CoolChildLightPoint(const RECT& child, POINT light, int width, int height)
{
    const LONG cx = (child.left + child.right) / 2;
    const LONG cy = (child.top + child.bottom) / 2;
    // A container without area gives no scale: the child's light sits at its centre.
    const LONG dx = width != 0 ? (cx - light.x) * (child.right - child.left) / width : 0;
    const LONG dy = height != 0 ? (child.bottom - child.top) * (cy - light.y) / height : 0;
    return {cx - dx - child.left, cy - child.top - dy};
}

void CoolPassSchemeOn(HWND container, const CCoolColorScheme& scheme)
{
    RECT client = {};
    GetClientRect(container, &client);
    const DWORD mode = scheme.RenderMode();
    for (HWND child = GetWindow(container, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // The outer value is saved so a pass that runs inside another child's handling gets its
        // marker back.
        const HWND outer = t_receivingScheme;
        t_receivingScheme = child;
        // While the marker names this child, a container child stores each colour without passing
        // it on.
        for (int index = 0; index < CCoolColorScheme::kColorCount; ++index) {
            SendMessageA(child, WM_COOL_SETCOLOR, index, scheme.Color(index));
        }
        RECT place = {};
        GetWindowRect(child, &place);
        // The child's screen rectangle is mapped into the container's client coordinates to match
        // the container's light point.
        MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&place), 2);
        const POINT light = CoolChildLightPoint(place, scheme.LightPoint(),
                                                client.right - client.left,
                                                client.bottom - client.top);
        SendMessageA(child, WM_COOL_SETLIGHTPOINT, 0, reinterpret_cast<LPARAM>(&light));
        t_receivingScheme = outer; // the last one: the child passes the whole scheme on
        SendMessageA(child, WM_COOL_SETRENDERMODE, 0, static_cast<LPARAM>(mode));
        InvalidateRect(child, nullptr, TRUE);
    }
}

bool CoolMoreOfSchemeComing(HWND window)
{
    // A null window never matches, even when no scheme is being handed on.
    return window != nullptr && window == t_receivingScheme;
}

void CoolTakeChosenColours(CCoolColorScheme& scheme, HWND from)
{
    static constexpr int kChosen[] = {CCoolColorScheme::kFace, CCoolColorScheme::kText,
                                      CCoolColorScheme::kLuminance,
                                      CCoolColorScheme::kSelectionLow,
                                      CCoolColorScheme::kSelectionHigh};
    for (const int index : kChosen) {
        COLORREF colour = 0;
        // Only a nonzero answer counts; a window that leaves the message to its default handling
        // answers 0 and keeps the defaults.
        if (SendMessageA(from, WM_COOL_GETCOLOR, index, reinterpret_cast<LPARAM>(&colour)) != 0) {
            scheme.SetColor(index, colour);
        }
    }
    DWORD mode = 0;
    if (SendMessageA(from, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&mode)) != 0) {
        scheme.SetRenderMode(mode);
    }
}
