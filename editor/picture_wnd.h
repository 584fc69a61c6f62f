// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

#include "editor/rect.h"
#include "graphics/picture.h"

// A child window that shows one picture of its own size, at 1x, in the palette's
// colours. Subclasses compose the picture in Compose, which Redraw runs; paintEvent
// only draws it (nearest-neighbour at any display scale). So nothing that can
// fail or open a box ever runs inside a paint.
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
    void Redraw(const QRect& part);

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
    // The frame in true colour, brought up to date by every Redraw, so that a
    // paint only copies (and scales) the part it is asked for: converting the
    // indexed frame there cost most of a paint at 2x.
    void Convert(const QRect& part);

    CPicture frame;
    int redraws = 0;
    bool leftHeld = false;
    bool rightHeld = false;
    QImage painted;
    CColourTable paintedTable{}; // the frame's table when painted was made
};
