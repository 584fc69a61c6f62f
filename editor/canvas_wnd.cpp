// SPDX-License-Identifier: MIT
#include "editor/canvas_wnd.h"

#include <QPaintEvent>
#include <QPainter>

#include "editor/picture_image.h"

CCanvasWnd::CCanvasWnd(const char* windowName, const CRect& rect, QWidget* parent)
    : CPictureWnd(windowName, rect, parent)
{
}

void CCanvasWnd::Compose(CPicture&)
{
    if (composed.Width() != width() || composed.Height() != height()) composed.Resize(width(), height());
    ComposeCanvas(composed);
}

void CCanvasWnd::ShowPart(const CRect& part)
{
    update(ToQRect(part));
}

void CCanvasWnd::paintEvent(QPaintEvent* event)
{
    if (composed.Width() == 0) return;
    QPainter painter(this);
    const QRect part = event->rect() & QRect(0, 0, composed.Width(), composed.Height());
    painter.drawImage(part, CanvasImage(composed), part);
}
