// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QtMath>

// A rectangle in a window's client coordinates. Right and bottom are outside:
// a point is inside when left <= x < right and top <= y < bottom.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr bool Contains(QPoint p) const
    {
        return left <= p.x() && p.x() < right && top <= p.y() && p.y() < bottom;
    }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // Qt's right() is inclusive, so never build this from two corners.
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
};

// The pixel a mouse position lies in. toPoint() rounds, which at a display scale
// of 2 puts a position of x.5 one pixel off on an edge test.
inline QPoint FloorPoint(QPointF p)
{
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}
