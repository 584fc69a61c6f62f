// SPDX-License-Identifier: MIT
// The editor, Tamborillo.dat. Started by the launcher, or by itself; an
// argument names a project file to open after start-up.
#include "editor/qt_settings.h"
#include "editor/run_editor.h"
#include "platform/sound_backends.h"

int main(int argc, char** argv)
{
    CQtSettings settings;
    // The sound system and device of the preferences, unless TAMBORILLO_AUDIO
    // says otherwise for this run.
    CChosenSoundDevice device(WithEnvironment(ReadAudioChoice(settings)));
    return RunEditor(argc, argv, device, settings);
}
