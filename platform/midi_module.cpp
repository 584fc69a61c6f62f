// SPDX-License-Identifier: MIT
// The MIDI inputs' module: loaded only by a program that takes notes, so that
// only then the ALSA and JACK libraries are loaded for MIDI.
#include "platform/midi_input.h"

namespace {

const CMidiInputModule kModule = {kMidiInputModuleVersion, MakeAlsaMidiInput, MakeJackMidiInput};

} // namespace

extern "C" __attribute__((visibility("default"))) const CMidiInputModule* TamborilloMidiInputs()
{
    return &kModule;
}
