// SPDX-License-Identifier: MIT
// The launcher, startup: the title picture for four seconds while the editor
// starts. Its arguments (a project file) are passed on to the editor.
#include <QApplication>

#include "startup/launcher.h"

int main(int argc, char** argv)
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    const bool scaleChosen = ChooseTitleScale(argc, argv);
    QApplication app(argc, argv);
    if (scaleChosen) qunsetenv("QT_SCALE_FACTOR");
    return RunLauncher(app, EditorProgramPath(), app.arguments().mid(1));
}
