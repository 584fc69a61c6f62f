// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>

class QApplication;

// The title is drawn at the display scale the editor will use (see
// platform/display_scale.h), chosen before the QApplication is made: the user's
// QT_SCALE_FACTOR, else the setting, else the screen. Returns true when it set
// QT_SCALE_FACTOR, which main takes back out once the application exists, so
// that the editor makes its own choice.
bool ChooseTitleScale(int& argc, char** argv);

// The editor's program file beside the launcher's own: the folder the launcher
// was started from is then irrelevant (a desktop entry, a link in PATH).
QString EditorProgramPath();

// Starts the editor with the arguments (a project file) in the current folder.
// False when it cannot be started: missing, or not executable. The arguments
// are bytes as the system names files: a QString cannot carry every name
// (one that is no text in the local encoding), so none is made of them.
bool StartEditor(const QString& program, const std::vector<std::string>& arguments);

// The argument as the system gave it: the entry of argv that the parsed
// (decoded) argument came from, else the argument encoded.
std::string RawArgument(const QString& argument, int argc, char** argv);

// The "Loading error" box's text for an editor that could not be started: the
// fixed text, then the folder it was looked for in.
QString LoadingErrorText(const QString& editorProgram);

// The launcher: shows the title window and starts the editor meanwhile, with
// the project (none or one) to open. When the editor cannot be started, only
// the "Loading error" box is seen and the result is 1; otherwise the title
// stays for its four seconds and the result is 0.
int RunLauncher(QApplication& app, const QString& editorProgram, const std::vector<std::string>& project);
