// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// The editor's program file beside the launcher's own: the folder the launcher
// was started from is then irrelevant (a desktop entry, a link in PATH).
QString EditorProgramPath();

// Starts the editor with the arguments (a project file) in the current folder.
// False when it cannot be started: missing, or not executable.
bool StartEditor(const QString& program, const QStringList& arguments);

// The launcher: shows the title window and starts the editor meanwhile. When
// the editor cannot be started, only the "Loading error" box is seen and the
// result is 1; otherwise the title stays for its four seconds and the result is 0.
int RunLauncher(QApplication& app, const QString& editorProgram, const QStringList& arguments);
