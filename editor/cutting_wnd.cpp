// SPDX-License-Identifier: MIT
#include "editor/cutting_wnd.h"

#include "editor/editor_app.h"

CCuttingWnd::CCuttingWnd(CEditorApp& editorApp, QWidget* parent)
    : CPictureWnd("CCuttingWnd", kRect, parent), app(editorApp)
{
    background.LoadBand("MainScreen", kRect.top, kRect.Height());
    Redraw();
}

void CCuttingWnd::Compose(CPicture& picture)
{
    picture = background;
}

void CCuttingWnd::FragmentDragEnded(const QPoint&) {}

void CCuttingWnd::ShowSlot(int newSlot)
{
    slot = newSlot;
    Redraw();
}
