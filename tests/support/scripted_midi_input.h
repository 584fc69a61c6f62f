// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "platform/midi_input.h"

// A MIDI input whose notes the test sends, as the ALSA sequencer's or JACK's
// thread would hand them over: straight to the target.
class CScriptedMidiInput : public CMidiInput {
public:
    struct CLine {
        MidiNoteTarget target;
        bool open = false;
        bool refuses = false;
        // A message as it arrives from the port.
        void Send(std::uint8_t status, std::uint8_t key, std::uint8_t velocity) const
        {
            const std::uint8_t bytes[3] = {status, key, velocity};
            if (const auto note = NoteOnOf(bytes, 3); note && open) target(*note);
        }
    };

    explicit CScriptedMidiInput(std::shared_ptr<CLine> l) : line(std::move(l)) {}
    ~CScriptedMidiInput() override { Close(); }

    bool Open(MidiNoteTarget target) override
    {
        if (line->refuses) return false;
        line->target = std::move(target);
        line->open = true;
        return true;
    }
    void Close() override { line->open = false; }
    bool IsOpen() const override { return line->open; }
    std::string Where() const override { return "scripted port"; }

private:
    std::shared_ptr<CLine> line;
};
