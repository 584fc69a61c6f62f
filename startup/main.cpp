// SPDX-License-Identifier: MIT
// The launcher, startup: the title picture for four seconds while the editor
// starts. A project file named on its command line is passed on to the editor.
#include <QApplication>

#include "platform/settings.h"
#include "startup/command_line.h"
#include "startup/launcher.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerLauncherInformation(argc, argv)) return *answered;
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    const bool scaleChosen = ChooseTitleScale(argc, argv);
    QApplication app(argc, argv);
    if (scaleChosen) qunsetenv("QT_SCALE_FACTOR");
    // The title belongs to the same desktop entry as the editor's window.
    QApplication::setApplicationName(kWindowClass);
    QApplication::setDesktopFileName(kDesktopEntryName);
    const auto project = LauncherArguments(app.arguments());
    if (const int* status = std::get_if<int>(&project)) return *status;
    // The project's name as the system gave it: a QString cannot hold every name.
    std::vector<std::string> files;
    for (const QString& argument : std::get<QStringList>(project))
        files.push_back(RawArgument(argument, argc, argv));
    return RunLauncher(app, EditorProgramPath(), files);
}
