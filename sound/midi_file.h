// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A standard MIDI file of type 1 with a resolution of kMidiTicksPerBeat, built
// in memory. The format is a handful of byte layouts: written here rather than
// through a library, so that the bytes go to disk through our own atomic file
// writer like every other file we write.

inline constexpr int kMidiTicksPerBeat = 480;
// The slowest tempo a MIDI file can state: microseconds per beat in 24 bits.
inline constexpr std::int64_t kMidiMaxBeatMicroseconds = 0xFFFFFF;

struct CMidiNote {
    std::int64_t tick = 0;   // where it starts
    std::int64_t length = 0; // in ticks, at least 1
    int key = 0;             // 0..127
    int velocity = 127;      // 1..127
};

struct CMidiTrack {
    std::string name;
    std::vector<CMidiNote> notes; // in the order they start
    std::int64_t endTick = 0;     // the end of the track; at least the last note's end
};

struct CMidiSong {
    std::int64_t beatMicroseconds = 500000; // the tempo, 1..kMidiMaxBeatMicroseconds
    int beatsPerBar = 4;                    // the time signature, over a quarter note
    int channel = 9;                        // 0..15; 9 is the drums' channel 10
    std::vector<CMidiTrack> tracks;         // the first also carries the tempo
};

// The whole file. A note-off is written before a note-on at the same tick, so
// that a key struck again right where it ended sounds again.
std::vector<std::uint8_t> MidiFileBytes(const CMidiSong& song);
