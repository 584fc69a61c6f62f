// SPDX-License-Identifier: MIT
#pragma once

#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <QtMath>

#include "graphics/rect.h"

// The rectangle as Qt's. Qt's right() is inclusive, so never build this from
// two corners.
inline QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// The pixel a mouse position lies in. toPoint() rounds, which at a display scale
// of 2 puts a position of x.5 one pixel off on an edge test.
inline QPoint FloorPoint(QPointF p)
{
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}

// The pixel of the widget that a mouse event lies in. Qt rounds the position
// when it hands an event from the top-level window on to a child widget, so
// the fraction is taken from the event's position in the window; an event
// made for the widget itself (its window position is its own) keeps its own.
inline QPoint EventPixel(const QWidget& widget, const QMouseEvent& event)
{
    const QPointF fromWindow = event.scenePosition() - QPointF(widget.mapTo(widget.window(), QPoint(0, 0)));
    const QPointF rounded = event.position();
    if (qAbs(fromWindow.x() - rounded.x()) < 1 && qAbs(fromWindow.y() - rounded.y()) < 1)
        return FloorPoint(fromWindow);
    return FloorPoint(rounded);
}
