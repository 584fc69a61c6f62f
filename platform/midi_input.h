// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// MIDI notes coming in: an input port named "Tamborillo MIDI in" that other
// programs and keyboards connect to, on the ALSA sequencer or on a JACK
// server. Only note-ons matter here (each plays a sound once); every other
// message, note-offs included, is let go.

inline constexpr const char* kMidiPortName = "Tamborillo MIDI in";
inline constexpr const char* kMidiClientName = "Tamborillo";
// On JACK the sound has the client "Tamborillo" already.
inline constexpr const char* kJackMidiClientName = "Tamborillo MIDI";

struct CMidiNoteOn {
    int key = 0;      // 0..127
    int velocity = 0; // 1..127
    bool operator==(const CMidiNoteOn&) const = default;
};

// The note-on a MIDI message holds, on any channel; none for every other
// message and for a note-on of velocity 0, which MIDI sends as a note-off.
inline std::optional<CMidiNoteOn> NoteOnOf(const std::uint8_t* bytes, std::size_t size)
{
    if (!bytes || size < 3 || (bytes[0] & 0xf0) != 0x90) return std::nullopt;
    const int key = bytes[1], velocity = bytes[2];
    if (key > 127 || velocity > 127 || velocity == 0) return std::nullopt;
    return CMidiNoteOn{key, velocity};
}

// Called for each note-on on a thread of the input's own, never on the
// audio thread: the target hands the note to the owner thread.
using MidiNoteTarget = std::function<void(CMidiNoteOn)>;

class CMidiInput {
public:
    virtual ~CMidiInput() = default;
    // Opens the port; false (and nothing open) when the system has no such
    // MIDI service now.
    virtual bool Open(MidiNoteTarget target) = 0;
    // After Close returns the target is never called again.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // "ALSA sequencer port 128:0", "JACK port Tamborillo:Tamborillo MIDI in".
    virtual std::string Where() const = 0;
};

// The ALSA sequencer's input (needs /dev/snd/seq) and JACK MIDI's (needs a
// running JACK server; it never starts one). They live in a module of their
// own (libtamborillo-midi.so), loaded only by a program that takes notes,
// so that no other program loads the MIDI libraries.
std::unique_ptr<CMidiInput> MakeAlsaMidiInput();
std::unique_ptr<CMidiInput> MakeJackMidiInput();

struct CMidiInputModule {
    int version;
    std::unique_ptr<CMidiInput> (*alsa)();
    std::unique_ptr<CMidiInput> (*jack)();
};
inline constexpr int kMidiInputModuleVersion = 1;
inline constexpr const char* kMidiInputModuleFile = "libtamborillo-midi.so";
inline constexpr const char* kMidiInputModuleEntry = "TamborilloMidiInputs";

// The inputs the programs open: the ALSA sequencer's, and JACK MIDI's when a
// JACK server runs; each that opens is in the list, which is empty when
// neither can (why then says so).
std::vector<std::unique_ptr<CMidiInput>> OpenMidiInputs(const MidiNoteTarget& target,
                                                        std::string* why = nullptr);
