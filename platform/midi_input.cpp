// SPDX-License-Identifier: MIT
#include "platform/midi_input.h"

#include "platform/sound_backends.h"

// Loads the MIDI module and tries the inputs it offers, keeping those whose Open succeeds; why,
// when given, is written only if the list comes back empty.
std::vector<std::unique_ptr<CMidiInput>> OpenMidiInputs(const MidiNoteTarget& target, std::string* why)
{
    std::vector<std::unique_ptr<CMidiInput>> inputs;
    std::string reason;
    const CMidiInputModule* module = LoadModuleTable<CMidiInputModule>(
        kMidiInputModuleFile, kMidiInputModuleEntry, kMidiInputModuleVersion, reason);
    // Without the module's table neither input can be made, so the loader's reason is passed on.
    if (!module) {
        if (why) *why = reason;
        return inputs;
    }
    if (auto alsa = module->alsa(); alsa->Open(target)) inputs.push_back(std::move(alsa));
    // Asked only when a server runs: JACK is never started for this.
    if (JackServerRuns())
        if (auto jack = module->jack(); jack->Open(target)) inputs.push_back(std::move(jack));
    if (inputs.empty() && why) *why = "neither the ALSA sequencer nor a JACK server is there";
    return inputs;
}
