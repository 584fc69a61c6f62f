// SPDX-License-Identifier: MIT
#include "sound/midi_file.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The longest time between two events that a file can state.
constexpr std::int64_t kMaxDelta = 0x0FFFFFFF;

class CBytes {
public:
    std::vector<std::uint8_t> bytes;

    void Byte(std::uint32_t v) { bytes.push_back(std::uint8_t(v)); }
    // Most significant byte first, as MIDI files store numbers; Byte keeps the low eight bits of
    // each shift. 480 in two bytes gives 01 E0.
    void Big(std::uint32_t v, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            Byte(v >> (8 * i));
    }
    void Text(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    // A variable-length quantity: seven bits a byte, the highest first.
    void Quantity(std::uint32_t v)
    {
        // Four groups hold 28 bits, which is why Delta splits anything above kMaxDelta before it
        // comes here.
        std::uint8_t groups[4];
        int n = 0;
        do {
            groups[n++] = std::uint8_t(v & 0x7F);
            v >>= 7;
        } while (v != 0 && n < 4);
        // The groups were gathered lowest first, so they go out backwards, with the top bit set on
        // all but the last byte. 480 is 3 * 128 + 96 and becomes 83 60.
        while (n-- > 0)
            Byte(groups[n] | (n > 0 ? 0x80 : 0));
    }
};

struct CNoteEvent {
    std::int64_t tick;
    bool on; // at one tick the note-offs go first
    std::uint8_t status, key, velocity;
};

// Delta times longer than a file can state are carried by empty text events.
void Delta(CBytes& out, std::int64_t delta)
{
    // A delta must be followed by an event, so each full step ends in a text event of length 0. A
    // delta of 0x10000000 takes one such step and leaves 1.
    while (delta > kMaxDelta) {
        out.Quantity(std::uint32_t(kMaxDelta));
        out.Byte(0xFF), out.Byte(0x01), out.Byte(0x00);
        delta -= kMaxDelta;
    }
    out.Quantity(std::uint32_t(delta));
}

// A meta event at the start of the track.
void Meta(CBytes& out, int type, const std::vector<std::uint8_t>& data)
{
    out.Quantity(0);
    out.Byte(0xFF), out.Byte(std::uint32_t(type));
    out.Quantity(std::uint32_t(data.size()));
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> TrackBytes(const CMidiSong& song, const CMidiTrack& track, bool first)
{
    CBytes body;
    Meta(body, 0x03, std::vector<std::uint8_t>(track.name.begin(), track.name.end()));
    if (first) {
        const auto us =
            std::uint32_t(std::clamp<std::int64_t>(song.beatMicroseconds, 1, kMidiMaxBeatMicroseconds));
        // The tempo is three bytes, highest first: 500000 is written as 07 A1 20.
        Meta(body, 0x51, {std::uint8_t(us >> 16), std::uint8_t(us >> 8), std::uint8_t(us)});
        // Beats of a quarter note each; 24 clocks a click, 8 thirty-seconds a quarter.
        Meta(body, 0x58, {std::uint8_t(std::clamp(song.beatsPerBar, 1, 255)), 2, 24, 8});
    }
    const auto channel = std::uint8_t(song.channel & 0x0F);
    std::vector<CNoteEvent> events;
    events.reserve(track.notes.size() * 2);
    std::int64_t end = track.endTick;
    for (const CMidiNote& n : track.notes) {
        const auto key = std::uint8_t(n.key & 0x7F);
        // With a length of 0 the note-off would sort before its own note-on, and the note would
        // never end.
        const std::int64_t length = std::max<std::int64_t>(n.length, 1);
        events.push_back(
            {n.tick, true, std::uint8_t(0x90 | channel), key, std::uint8_t(std::clamp(n.velocity, 1, 127))});
        events.push_back({n.tick + length, false, std::uint8_t(0x80 | channel), key, 0x40});
        end = std::max(end, n.tick + length);
    }
    std::stable_sort(events.begin(), events.end(), [](const CNoteEvent& a, const CNoteEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
    });
    std::int64_t at = 0;
    for (const CNoteEvent& e : events) {
        Delta(body, e.tick - at);
        at = e.tick;
        body.Byte(e.status), body.Byte(e.key), body.Byte(e.velocity);
    }
    // end is no earlier than the last note-off, so this delta cannot be negative even when endTick
    // is too small.
    Delta(body, end - at);
    body.Byte(0xFF), body.Byte(0x2F), body.Byte(0x00);
    if (body.bytes.size() > 0xFFFFFFFFu)
        throw std::length_error("a MIDI track longer than its file can count");
    return body.bytes;
}

} // namespace

std::vector<std::uint8_t> MidiFileBytes(const CMidiSong& song)
{
    CBytes out;
    out.Text("MThd");
    out.Big(6, 4);
    out.Big(1, 2); // type 1: tracks that play together
    out.Big(std::uint32_t(song.tracks.size()), 2);
    out.Big(kMidiTicksPerBeat, 2);
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        // The track is built first because its byte count goes ahead of it in the chunk.
        const std::vector<std::uint8_t> body = TrackBytes(song, song.tracks[t], t == 0);
        out.Text("MTrk");
        out.Big(std::uint32_t(body.size()), 4);
        out.bytes.insert(out.bytes.end(), body.begin(), body.end());
    }
    return out.bytes;
}
