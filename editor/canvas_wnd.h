// SPDX-License-Identifier: MIT
#pragma once

#include "editor/picture_wnd.h"
#include "editor/rect.h"
#include "graphics/canvas.h"

// A child window that composes in true colour: pictures of sound in their own
// ink beside the artwork. The canvas is its 1x frame, shown as the base shows
// its picture. The 8-bit frame of the base stays empty.
class CCanvasWnd : public CPictureWnd {
public:
    CCanvasWnd(const char* windowName, const CRect& rect, QWidget* parent);

    const CCanvas& Canvas() const { return composed; }

protected:
    // Draws the whole window into the canvas, which holds the previous frame.
    virtual void ComposeCanvas(CCanvas& canvas) = 0;
    // For a subclass that has drawn only part of the canvas anew: that part is
    // put on the screen again, in one copy.
    CCanvas& CanvasToChange() { return composed; }
    void ShowPart(const CRect& part);

    QImage FrameImage() const override;

private:
    void Compose(CPicture& picture) final;

    CCanvas composed;
};
