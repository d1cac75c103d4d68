// CPoint, CSize and CRect: the plain Win32 structures with the operations that
// drawing code uses all the time. Each is the structure itself, so a CRect* is a RECT*.
#pragma once

#include <windows.h>

#include <utility>

// Adds no data to POINT, so a CPoint can be passed wherever the API expects a POINT.
class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
    CPoint(POINT p) : POINT(p) {} // NOLINT: converts like MFC's
    // Each 16-bit half of a mouse message's lParam goes through short so coordinates left of or
    // above the window stay negative, e.g. a low word of 0xFFF6 gives x = -10.
    explicit CPoint(LPARAM lParam)
        : POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}
    {
    }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    bool operator==(const POINT& other) const { return x == other.x && y == other.y; }
    bool operator!=(const POINT& other) const { return !(*this == other); }
    CPoint operator+(const POINT& other) const { return {x + other.x, y + other.y}; }
    CPoint operator-(const POINT& other) const { return {x - other.x, y - other.y}; }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int cx, int cy) : SIZE{cx, cy} {}
    CSize(SIZE s) : SIZE(s) {} // NOLINT: converts like MFC's
    bool operator==(const SIZE& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const SIZE& other) const { return !(*this == other); }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {} // NOLINT: converts like MFC's
    // right and bottom are the corner plus the size, e.g. corner (10,20) with size (30,5) gives
    // {10,20,40,25}.
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Negative when right lies left of left; nothing here normalizes first.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // Integer division truncates toward zero, e.g. left 0 and right 5 give x 2, while left -5 and
    // right 0 give -2.
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // TRUE when the width or height is zero or negative.
    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }

    void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    // Moves each side by its own amount, where the two-argument form moves opposite sides equally;
    // negative values shrink the rectangle.
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    // Swaps coordinates so that left <= right and top <= bottom, e.g. {10,0,2,5} becomes
    // {2,0,10,5}.
    void NormalizeRect()
    {
        if (left > right) {
            std::swap(left, right);
        }
        if (top > bottom) {
            std::swap(top, bottom);
        }
    }
    // Stores the overlap in this rectangle; when a and b do not overlap, this becomes empty and
    // the call answers FALSE.
    BOOL IntersectRect(const RECT& a, const RECT& b) { return ::IntersectRect(this, &a, &b); }
    // Stores in this rectangle the smallest one holding both a and b.
    BOOL UnionRect(const RECT& a, const RECT& b) { return ::UnionRect(this, &a, &b); }

    bool operator==(const RECT& other) const { return ::EqualRect(this, &other) != FALSE; }
    bool operator!=(const RECT& other) const { return !(*this == other); }
};
