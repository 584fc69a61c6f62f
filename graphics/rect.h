// SPDX-License-Identifier: MIT
#pragma once

// A rectangle of pixels: of a picture, a canvas or a window's client area.
// Right and bottom are outside: a point is inside when left <= x < right and
// top <= y < bottom.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    // Any point with x() and y() (a window's QPoint).
    template <typename Point> constexpr bool Contains(const Point& p) const { return Contains(p.x(), p.y()); }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    bool operator==(const CRect&) const = default;
};
