// SPDX-License-Identifier: MIT
// The editor, Tamborillo.dat. Started by the launcher, or by itself; an
// argument names a project file to open after start-up.
#include "editor/qt_settings.h"
#include "editor/run_editor.h"
#include "platform/portaudio_device.h"

int main(int argc, char** argv)
{
    CQtSettings settings;
    CPortAudioDevice device;
    return RunEditor(argc, argv, device, settings);
}
