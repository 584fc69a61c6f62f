// SPDX-License-Identifier: MIT
#include "editor/source_wnd.h"

#include "editor/editor_app.h"

CSourceWnd::CSourceWnd(CEditorApp& editorApp, QWidget* parent)
    : CPictureWnd("CSourceWnd", kRect, parent), slots(editorApp.Project().slots), app(editorApp)
{
    background.LoadBand("MainScreen", kRect.top, kRect.Height());
    Redraw();
}

void CSourceWnd::Compose(CPicture& picture)
{
    picture = background;
}
