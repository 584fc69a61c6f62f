// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

#include "editor/rect.h"
#include "graphics/picture.h"

// A child window that shows one picture of its own size, at 1x, in the palette's
// colours. Subclasses compose the picture in Compose, which Redraw runs; paintEvent
// only copies it. So nothing that can fail or open a box ever runs inside a
// paint.
//
// The window keeps a copy of the picture at the display's pixel ratio, each
// pixel a whole block of device pixels, brought up to date where the picture
// changed; a paint copies it 1:1. Having Qt scale the 1x picture in every paint
// cost most of the paint at 2x and more.
//
// The gesture in progress: every window keeps what a press in it began (the
// buttons here, a subclass's drag in its member `gesture`) until the release,
// and ends it by one rule. When the editor loses the mouse (a box or dialog
// opens, another window is activated, the main window is minimised or hidden)
// the gesture is cancelled: a drag drops nothing and puts back what it took, a
// sound that plays while the right button is held stops, and the releases
// that follow do nothing.
class CPictureWnd : public QWidget {
public:
    CPictureWnd(const char* windowName, const CRect& rect, QWidget* parent);

    // Composes the picture anew and has it painted. Subclasses call it at the end
    // of their constructor and after every change they show.
    void Redraw();
    // The same for a change known to lie inside part (a play position line):
    // only that part is painted again.
    void Redraw(const QRegion& part);

    // Cancels the gesture in progress, as the rule above says. Nothing when
    // none is in progress.
    void CancelGesture();
    // A press of the button came to this window, and neither its release nor
    // a cancel since.
    bool LeftHeld() const { return leftHeld; }
    bool RightHeld() const { return rightHeld; }

    const CPicture& Frame() const { return frame; }
    // How many times the window was composed whole, for tests of who redraws.
    int Redraws() const { return redraws; }

protected:
    // Draws the whole window into the picture, which holds the previous frame.
    virtual void Compose(CPicture& picture) = 0;
    // The composed 1x frame, borrowing its bytes: the 8-bit picture here, a
    // true-colour one in a subclass that composes elsewhere.
    virtual QImage FrameImage() const;
    // For a subclass that changed part of its frame itself: the copy follows
    // and that part is painted again.
    void FrameChanged(const QRegion& part);
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The mouse handlers tell of every press of theirs, and ask at a release
    // whether it ends a gesture that began here: the press was here, and no
    // cancel came since.
    void Pressed(Qt::MouseButton button);
    bool Released(Qt::MouseButton button);
    // The press was handed to another window, which carries on from it and
    // gets its release.
    void HandedOver(Qt::MouseButton button);

    // A cancel's part in the subclass: its drag ends without a drop (the
    // mouse let go, the cursor back, anything taken put back).
    virtual void CancelDrag() {}
    // A cancel while the right button held here: the sound it plays stops.
    virtual void StopAudition() {}

private:
    // Brings the copy up to date inside part (the whole frame when the ratio,
    // the size or the colours changed).
    void Scale(const QRegion& part, int wanted);
    // The ratio of the copy for a paint at that device scale: the scale when
    // it is whole, else 1 (Qt scales the copy then, as it must).
    static int RatioFor(qreal scale);

    CPicture frame;
    int redraws = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    // The frame in true colour at scaledRatio device pixels per pixel, its
    // own ratio left at 1: it is addressed in device pixels. Null while no frame
    // was composed, or when there was no memory for it (Qt scales the frame
    // then).
    QImage scaled;
    int scaledRatio = 0;
    QList<QRgb> scaledColours; // an 8-bit frame's colours when scaled was made
};
