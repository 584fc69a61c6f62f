// SPDX-License-Identifier: MIT
#include "editor/picture_wnd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include "editor/picture_image.h"

namespace {

// Each of count pixels as Ratio copies of it, side by side.
template <int Ratio, typename Pixel> void Widen(QRgb* to, int count, const Pixel& pixel)
{
    for (int x = 0; x < count; ++x, to += Ratio) {
        const QRgb value = pixel(x);
        for (int i = 0; i < Ratio; ++i)
            to[i] = value;
    }
}

// The same for a ratio known only now; the usual ones unrolled.
template <typename Pixel> void Widen(QRgb* to, int count, int ratio, const Pixel& pixel)
{
    switch (ratio) {
    case 1:
        return Widen<1>(to, count, pixel);
    case 2:
        return Widen<2>(to, count, pixel);
    case 3:
        return Widen<3>(to, count, pixel);
    case 4:
        return Widen<4>(to, count, pixel);
    default:
        for (int x = 0; x < count; ++x)
            for (int i = 0; i < ratio; ++i)
                *to++ = pixel(x);
    }
}

} // namespace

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
    FrameChanged(rect());
}

void CPictureWnd::Redraw(const QRegion& part)
{
    Compose(frame);
    FrameChanged(part);
}

QImage CPictureWnd::FrameImage() const
{
    if (frame.Width() == 0) return {};
    return PictureImage(frame);
}

void CPictureWnd::FrameChanged(const QRegion& part)
{
    Scale(part, scaledRatio > 0 ? scaledRatio : RatioFor(devicePixelRatio()));
    update(part);
}

int CPictureWnd::RatioFor(qreal scale)
{
    const int whole = qRound(scale);
    // Beyond 8 the copy would take more memory than it saves time.
    return whole >= 1 && whole <= 8 && qFuzzyCompare(scale, qreal(whole)) ? whole : 1;
}

void CPictureWnd::Scale(const QRegion& part, int wanted)
{
    const QImage image = FrameImage();
    if (image.isNull()) return;
    QRegion changed = part & image.rect();
    if (scaled.isNull() || wanted != scaledRatio || scaled.size() != image.size() * wanted) {
        scaled = QImage(image.size() * wanted, QImage::Format_RGB32);
        scaledRatio = scaled.isNull() ? 0 : wanted; // no memory for it: the paint scales the frame
        if (scaled.isNull()) return;
        changed = image.rect();
    }
    // An 8-bit frame's pixels are indices: new colours change every one.
    const bool indexed = image.format() == QImage::Format_Indexed8;
    if (indexed && image.colorTable() != scaledColours) {
        scaledColours = image.colorTable();
        changed = image.rect();
    }
    std::array<QRgb, 256> colours{};
    for (qsizetype i = 0; i < scaledColours.size() && i < qsizetype(colours.size()); ++i)
        colours[std::size_t(i)] = scaledColours[i];

    const qsizetype blockRow = qsizetype(scaledRatio) * qsizetype(sizeof(QRgb));
    for (const QRect& r : changed) {
        const qsizetype rowBytes = r.width() * blockRow;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* first = scaled.scanLine(y * scaledRatio) + r.left() * blockRow;
            auto* to = reinterpret_cast<QRgb*>(first);
            const uchar* line = image.constScanLine(y);
            if (indexed) {
                const uchar* from = line + r.left();
                Widen(to, r.width(), scaledRatio, [&](int x) { return colours[from[x]]; });
            } else if (scaledRatio == 1) {
                std::memcpy(to, line + r.left() * blockRow, std::size_t(rowBytes));
            } else {
                const auto* from = reinterpret_cast<const QRgb*>(line) + r.left();
                Widen(to, r.width(), scaledRatio, [&](int x) { return from[x]; });
            }
            // The other rows of the block are the same.
            for (int i = 1; i < scaledRatio; ++i)
                std::memcpy(scaled.scanLine(y * scaledRatio + i) + r.left() * blockRow, first,
                            std::size_t(rowBytes));
        }
    }
}

void CPictureWnd::paintEvent(QPaintEvent* event)
{
    const QImage image = FrameImage();
    if (image.isNull()) return;
    QPainter painter(this);
    // The painter's own scale (the display's, or a grab's) is the ratio the
    // copy must have; a copy made for another is made anew.
    const qreal scale = painter.deviceTransform().m11();
    const int wanted = RatioFor(scale);
    if (wanted != scaledRatio) Scale(image.rect(), wanted);
    const QRect part = event->rect() & image.rect();
    if (scaled.isNull()) {
        painter.drawImage(part, image, part);
        return;
    }
    if (!qFuzzyCompare(scale, qreal(scaledRatio))) {
        // A scale that is not whole: Qt scales the 1x copy.
        painter.drawImage(part, scaled, part);
        return;
    }
    // Undo the painter's scale, so that Qt copies rows instead of scaling.
    painter.setWorldTransform(QTransform::fromScale(1.0 / scaledRatio, 1.0 / scaledRatio));
    const QRect device(part.topLeft() * scaledRatio, part.size() * scaledRatio);
    painter.drawImage(device.topLeft(), scaled, device);
}
