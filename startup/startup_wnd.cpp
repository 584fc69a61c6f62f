// SPDX-License-Identifier: MIT
#include "startup/startup_wnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QScreen>

#include "platform/texts.h"

namespace {

// The launcher draws its one picture itself: it stands on graphics/ alone.
QImage TitleImage(const CPicture& picture)
{
    QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                 QImage::Format_Indexed8);
    QList<QRgb> colours;
    colours.reserve(256);
    for (const CRgbQuad& e : picture.ColourTable())
        colours.push_back(ColourWord(e));
    image.setColorTable(colours);
    return image;
}

} // namespace

CStartUpWnd::CStartUpWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(kStartUpWindowName);
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers every pixel
    // The launcher ends when its window goes; Qt does not count a splash window
    // as one that ends the program by itself.
    setAttribute(Qt::WA_QuitOnClose, true);
    title.LoadWhole("TitleScreen");
    // The window is exactly the picture's size, so no strip is left unpainted.
    setFixedSize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - kWidth / 2, area.y() + area.height() / 2 - kHeight / 2);
    }
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early

    QObject::connect(&timer, &QTimer::timeout, this, &CStartUpWnd::TimeUp);
}

void CStartUpWnd::showEvent(QShowEvent* event)
{
    // The four seconds are counted from the showing, not from the making,
    // which comes before the editor is started.
    if (!shownOnce) timer.start(kShowMilliseconds);
    shownOnce = true;
    QWidget::showEvent(event);
}

void CStartUpWnd::TimeUp()
{
    timer.stop();
    close();
}

void CStartUpWnd::Abandon()
{
    timer.stop();
    hide();
}

void CStartUpWnd::closeEvent(QCloseEvent* event)
{
    marker.Release();
    event->accept();
}

void CStartUpWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, kWidth, kHeight), TitleImage(title));
}
