// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QCursor>
#include <QWidget>

#include "model/history.h"

class CProject;
class CQtServices;

// A drag that carries something to where it is dropped, maybe from another
// window's press: from its start to its end it holds the mouse (the moves and
// the release come to its window wherever they happen), shows its cursor, and
// holds the one edit of the project that it makes.
class CDragState {
public:
    CDragState(QWidget& window, CQtServices& services);
    ~CDragState();
    CDragState(const CDragState&) = delete;
    CDragState& operator=(const CDragState&) = delete;

    // The edit begins: before anything the drag takes out of the project.
    void Begin(CProject& project);
    // The mouse is held and the cursor shown, until End.
    void TakeMouse(const QCursor& cursor);
    void ChangeCursor(const QCursor& cursor);
    // The mouse let go and the cursor back; the edit is kept when the drag
    // dropped something, else it comes to nothing.
    void End(bool dropped);

private:
    QWidget& window;
    CQtServices& services;
    std::optional<CEditStep> edit;
    bool mouseTaken = false;
};
