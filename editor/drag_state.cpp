// SPDX-License-Identifier: MIT
#include "editor/drag_state.h"

#include "editor/qt_services.h"

// Holds a drag's mouse grab, cursor and project edit; End releases whichever of them were taken,
// so a second call, or the destructor's, does nothing more.
CDragState::CDragState(QWidget& dragWindow, CQtServices& qtServices)
    : window(dragWindow), services(qtServices)
{
}

CDragState::~CDragState()
{
    End(false);
}

void CDragState::Begin(CProject& project)
{
    edit.emplace(project);
}

void CDragState::TakeMouse(const QCursor& cursor)
{
    mouseTaken = true;
    window.grabMouse();
    services.BeginDragCursor(cursor);
}

void CDragState::ChangeCursor(const QCursor& cursor)
{
    if (mouseTaken) services.ChangeDragCursor(cursor);
}

void CDragState::End(bool dropped)
{
    if (mouseTaken) {
        mouseTaken = false;
        // Another widget may have grabbed the mouse since; its grab is left alone.
        if (QWidget::mouseGrabber() == &window) window.releaseMouse();
        services.EndDragCursor();
    }
    // Must precede the reset, which alone would keep the edit.
    if (edit && !dropped) edit->GiveUp();
    edit.reset();
}
