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
class CPictureWnd : public QWidget {
public:
    CPictureWnd(const char* windowName, const CRect& rect, QWidget* parent);

    // Composes the picture anew and has it painted. Subclasses call it at the end
    // of their constructor and after every change they show.
    void Redraw();
    // The same for a change known to lie inside part (a play position line):
    // only that part is painted again.
    void Redraw(const QRect& part);

    // Ends a drag of this window's as a cancel would (the mouse let go, the
    // cursor back, anything taken put back), before a box or dialog opens, the
    // window loses the mouse, or the project is replaced. Nothing when no drag
    // is in progress.
    virtual void CancelDrag() {}

    const CPicture& Frame() const { return frame; }
    // How many times the window was composed whole, for tests of who redraws.
    int Redraws() const { return redraws; }

protected:
    // Draws the whole window into the picture, which holds the previous frame.
    virtual void Compose(CPicture& picture) = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    // The frame in true colour, brought up to date by every Redraw, so that a
    // paint only copies (and scales) the part it is asked for: converting the
    // indexed frame there cost most of a paint at 2x.
    void Convert(const QRect& part);

    CPicture frame;
    int redraws = 0;
    QImage painted;
    CColourTable paintedTable{}; // the frame's table when painted was made
};
