// SPDX-License-Identifier: MIT
#include "editor/fragment_wnd.h"

#include "editor/editor_app.h"

CFragmentWnd::CFragmentWnd(CEditorApp& editorApp, QWidget* parent)
    : CPictureWnd("CFragmentWnd", kRect, parent), fragments(editorApp.Project().fragments), app(editorApp)
{
    background.LoadBand("MainScreen", kRect.top, kRect.Height());
    Redraw();
}

void CFragmentWnd::Compose(CPicture& picture)
{
    picture = background;
}
