// SPDX-License-Identifier: MIT
#include "editor/control_wnd.h"

#include <QMouseEvent>

#include "editor/app_commands.h"

// Shows one band of artwork, loaded once at construction, and turns left presses on its buttons
// into calls on the commands object, which is held by reference and must outlive the window. The
// band is loaded before the first Redraw, since Compose only copies it.
CControlWnd::CControlWnd(CAppCommands& appCommands, QWidget* parent)
    : CPictureWnd("CControlWnd", kRect, parent), commands(appCommands)
{
    band.LoadBand("MainScreen", kRect.top, kRect.Height());
    Redraw();
}

void CControlWnd::Compose(CPicture& picture)
{
    picture = band;
}

void CControlWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = EventPixel(*this, *event);
    // The save button's Shift test must precede its plain one, which would match too.
    if (kNewButton.Contains(p))
        commands.OnFileNew();
    else if (kOpenButton.Contains(p))
        commands.OnFileOpen();
    else if (kSaveButton.Contains(p) && (event->modifiers() & Qt::ShiftModifier))
        commands.OnFileSaveAs();
    else if (kSaveButton.Contains(p))
        commands.OnFileSave();
    else if (kHelpButton.Contains(p))
        commands.OnHelpContents();
    else if (kPreferencesButton.Contains(p))
        commands.OnPreferences();
}
