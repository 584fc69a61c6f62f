// SPDX-License-Identifier: MIT
#include "platform/midi_input.h"

#include "platform/sound_backends.h"

std::vector<std::unique_ptr<CMidiInput>> OpenMidiInputs(const MidiNoteTarget& target, std::string* why)
{
    std::vector<std::unique_ptr<CMidiInput>> inputs;
    std::string reason;
    using Entry = const CMidiInputModule* (*)();
    const auto entry =
        reinterpret_cast<Entry>(LoadModuleEntry(kMidiInputModuleFile, kMidiInputModuleEntry, reason));
    const CMidiInputModule* module = entry ? entry() : nullptr;
    if (!module || module->version != kMidiInputModuleVersion) {
        if (why)
            *why = reason.empty() ? std::string(kMidiInputModuleFile) + " is of another version" : reason;
        return inputs;
    }
    if (auto alsa = module->alsa(); alsa->Open(target)) inputs.push_back(std::move(alsa));
    // Asked only when a server runs: JACK is never started for this.
    if (JackServerRuns())
        if (auto jack = module->jack(); jack->Open(target)) inputs.push_back(std::move(jack));
    if (inputs.empty() && why) *why = "neither the ALSA sequencer nor a JACK server is there";
    return inputs;
}
