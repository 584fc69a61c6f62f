// SPDX-License-Identifier: MIT
#include "editor/run_editor.h"

#include <QGuiApplication>

#include "editor/display_scale.h"
#include "editor/editor_app.h"

int RunEditor(int& argc, char** argv, CSoundDevice& device, CSettingsStore& settings,
              const std::function<void(CEditorApp&)>& started)
{
    // Integer factors only, so that the pixel art is scaled in whole blocks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    ChooseDisplayScale(argc, argv, settings);

    CEditorApp app(argc, argv, device, settings);
    ForgetDisplayScale();
    app.Start(app.arguments().mid(1));
    if (started) started(app);
    return app.exec();
}
