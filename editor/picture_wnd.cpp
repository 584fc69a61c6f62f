// SPDX-License-Identifier: MIT
#include "editor/picture_wnd.h"

#include <QPainter>

#include "editor/picture_image.h"

CPictureWnd::CPictureWnd(const char* windowName, const CRect& rect, QWidget* parent) : QWidget(parent)
{
    setObjectName(windowName);
    setGeometry(rect.ToQRect());
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: no erase
}

void CPictureWnd::Redraw()
{
    Compose(frame);
    update();
}

void CPictureWnd::Redraw(const QRect& part)
{
    Compose(frame);
    update(part);
}

void CPictureWnd::paintEvent(QPaintEvent*)
{
    if (frame.Width() == 0) return;
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, frame.Width(), frame.Height()), PictureImage(frame));
}
