// SPDX-License-Identifier: MIT
// The editor, Tamborillo.dat. Started by the launcher, or by itself; an
// argument names a project file to open after start-up.
#include <QGuiApplication>

#include "editor/display_scale.h"
#include "editor/editor_app.h"
#include "editor/qt_settings.h"
#include "platform/portaudio_device.h"

int main(int argc, char** argv)
{
    // Integer factors only, so that the pixel art is scaled in whole blocks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    CQtSettings settings;
    ChooseDisplayScale(argc, argv, settings);

    CPortAudioDevice device;
    CEditorApp app(argc, argv, device, settings);
    ForgetDisplayScale();
    app.Start(app.arguments().mid(1));
    return app.exec();
}
