// SPDX-License-Identifier: MIT
#include "editor/canvas_wnd.h"

#include "editor/picture_image.h"

// Keeps a canvas the size of the window, has the subclass draw into it and hands it out as the
// frame image. The base's picture argument is left unused.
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
    FrameChanged(ToQRect(part));
}

QImage CCanvasWnd::FrameImage() const
{
    // A canvas without width gives a null image.
    if (composed.Width() == 0) return {};
    return CanvasImage(composed);
}
