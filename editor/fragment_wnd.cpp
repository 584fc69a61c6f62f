// SPDX-License-Identifier: MIT
#include "editor/fragment_wnd.h"

#include <QMouseEvent>

#include "editor/cutting_wnd.h"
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

void CFragmentWnd::BeginNewFragment(int slot, std::int32_t firstBeat, std::int32_t endBeat)
{
    pendingFragment = fragments.CutFromSlot(slot, firstBeat, endBeat);
    if (!pendingFragment) return;
    grabMouse(); // the moves and the release come here, wherever they happen
}

void CFragmentWnd::CancelDrag()
{
    if (!pendingFragment) return;
    releaseMouse();
    pendingFragment.reset();
}

void CFragmentWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pendingFragment) return;
    releaseMouse();
    pendingFragment.reset();
    if (app.cuttingWnd) app.cuttingWnd->FragmentDragEnded(event->globalPosition().toPoint());
}
