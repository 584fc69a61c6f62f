// SPDX-License-Identifier: MIT
#include "editor/run_editor.h"

#include <QGuiApplication>

#include "editor/command_line.h"
#include "editor/display_scale.h"
#include "editor/editor_app.h"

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
    app.Start(std::get<QStringList>(arguments));
    if (started) started(app);
    return app.exec();
}
