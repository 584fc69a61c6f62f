// SPDX-License-Identifier: MIT
#include "editor/picture_wnd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "editor/picture_image.h"

CPictureWnd::CPictureWnd(const char* windowName, const CRect& rect, QWidget* parent) : QWidget(parent)
{
    setObjectName(windowName);
    setGeometry(ToQRect(rect));
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted: no erase
    // The main window loses the mouse with these: no release may be waited for.
    window()->installEventFilter(this);
}

bool CPictureWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowDeactivate || type == QEvent::Hide ||
            (type == QEvent::WindowStateChange && window()->isMinimized()))
            CancelGesture();
    }
    return QWidget::eventFilter(watched, event);
}

void CPictureWnd::CancelGesture()
{
    const bool auditioning = rightHeld;
    leftHeld = rightHeld = false;
    CancelDrag();
    if (auditioning) StopAudition();
}

void CPictureWnd::Pressed(Qt::MouseButton button)
{
    if (button == Qt::LeftButton) leftHeld = true;
    if (button == Qt::RightButton) rightHeld = true;
}

bool CPictureWnd::Released(Qt::MouseButton button)
{
    if (button != Qt::LeftButton && button != Qt::RightButton) return false;
    bool& held = button == Qt::LeftButton ? leftHeld : rightHeld;
    return std::exchange(held, false);
}

void CPictureWnd::HandedOver(Qt::MouseButton button)
{
    if (button == Qt::LeftButton) leftHeld = false;
    if (button == Qt::RightButton) rightHeld = false;
}

void CPictureWnd::Redraw()
{
    ++redraws;
    Compose(frame);
    Convert(QRect(0, 0, frame.Width(), frame.Height()));
    update();
}

void CPictureWnd::Redraw(const QRect& part)
{
    Compose(frame);
    Convert(part);
    update(part);
}

void CPictureWnd::Convert(const QRect& part)
{
    if (frame.Width() == 0) return;
    if (painted.width() != frame.Width() || painted.height() != frame.Height()) {
        painted = QImage(frame.Width(), frame.Height(), QImage::Format_RGB32);
        if (painted.isNull()) return; // no memory for it: the paint converts instead
        Convert(QRect(0, 0, frame.Width(), frame.Height()));
        return;
    }
    // A new colour table changes pixels outside the part too.
    const QRect r = frame.ColourTable() == paintedTable ? part.intersected(painted.rect()) : painted.rect();
    paintedTable = frame.ColourTable();
    std::array<QRgb, 256> colours;
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = ColourWord(frame.ColourTable()[i]);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const std::uint8_t* from = frame.Bits() + std::ptrdiff_t(y) * frame.Stride();
        auto* to = reinterpret_cast<QRgb*>(painted.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            to[x] = colours[from[x]];
    }
}

void CPictureWnd::paintEvent(QPaintEvent* event)
{
    if (frame.Width() == 0) return;
    QPainter painter(this);
    if (painted.isNull()) {
        painter.drawImage(QRect(0, 0, frame.Width(), frame.Height()), PictureImage(frame));
        return;
    }
    const QRect part = event->rect().intersected(painted.rect());
    painter.drawImage(part, painted, part);
}
