// SPDX-License-Identifier: MIT
#include "editor/run_editor.h"

#include <QGuiApplication>

#include "editor/command_line.h"
#include "editor/display_scale.h"
#include "editor/editor_app.h"
#include "editor/file_names.h"

int RunEditor(int& argc, char** argv, CSoundDevice& device, CSettingsStore& settings,
              const std::function<void(CEditorApp&)>& started)
{
    if (const std::optional<int> answered = AnswerEditorInformation(argc, argv)) return *answered;
    // Integer factors only, so that the pixel art is scaled in whole blocks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    ChooseDisplayScale(argc, argv, settings);

    CEditorApp app(argc, argv, device, settings);
    ForgetDisplayScale();
    const auto arguments = EditorArguments(app.arguments());
    if (const int* status = std::get_if<int>(&arguments)) return *status;
    // The project's name as the system gave it: a QString cannot hold every name.
    std::vector<std::string> files;
    for (const QString& argument : std::get<QStringList>(arguments))
        files.push_back(RawArgument(argument, argc, argv));
    app.StartWithFiles(files);
    if (started) started(app);
    return app.exec();
}
