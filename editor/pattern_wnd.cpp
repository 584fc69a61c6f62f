// SPDX-License-Identifier: MIT
#include "editor/pattern_wnd.h"

#include "editor/editor_app.h"

CPatternWnd::CPatternWnd(CEditorApp& editorApp, QWidget* parent)
    : CPictureWnd("CPatternWnd", kRect, parent), patterns(editorApp.Project().patterns), app(editorApp)
{
    background.LoadBand("MainScreen", kRect.top, kRect.Height());
    Redraw();
}

void CPatternWnd::Compose(CPicture& picture)
{
    picture = background;
}
